#pragma once
// libarchive, loaded the first time an archive is read rather than at every start: most runs
// read none, and with it come a dozen libraries of its own (its compressors, libxml2,
// nettle). Its calls are typed from its own header, so a call that does not fit it does not
// compile.
#include <QString>
#include <archive.h>

struct LibArchive {
    decltype(&::archive_read_new) archive_read_new;
    decltype(&::archive_read_support_format_zip_streamable) archive_read_support_format_zip_streamable;
    decltype(&::archive_read_set_read_callback) archive_read_set_read_callback;
    decltype(&::archive_read_set_skip_callback) archive_read_set_skip_callback;
    decltype(&::archive_read_set_callback_data) archive_read_set_callback_data;
    decltype(&::archive_read_open1) archive_read_open1;
    decltype(&::archive_read_next_header) archive_read_next_header;
    decltype(&::archive_read_header_position) archive_read_header_position;
    decltype(&::archive_read_data) archive_read_data;
    decltype(&::archive_read_data_block) archive_read_data_block;
    decltype(&::archive_read_free) archive_read_free;
    decltype(&::archive_error_string) archive_error_string;
    decltype(&::archive_set_error) archive_set_error;
};

// The library, loaded on the first call; null when it cannot be, with the reason in `error`.
const LibArchive* libArchive(QString* error = nullptr);
