# Two commands matter: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 60
FUZZERS    := picture_verdict_fuzzer name_layer_fuzzer bmp_writers_fuzzer stage_geometry_fuzzer zip_index_fuzzer
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
CTEST_ENV  := QT_QPA_PLATFORM=offscreen

.PHONY: all deps fuzz-deps package-deps build run test test-main test-asan test-tsan fuzz bench screenshots package clean

all: build

deps:
	@bash tools/install-deps.sh

# Debian's own flags, as dpkg-buildflags hands them to a Debian package build: -O2 with
# -D_FORTIFY_SOURCE=2, -fstack-protector-strong, -Wformat -Werror=format-security, full RELRO
# and BIND_NOW, the build's paths mapped to "."; PIE is the compiler's default.
DEB_FLAGS = eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all $(1) dpkg-buildflags --export=sh)"; \
	CFLAGS="$$CPPFLAGS $$CFLAGS" CXXFLAGS="$$CPPFLAGS $$CXXFLAGS"

# Configure once; ninja re-runs cmake by itself when a CMakeLists.txt changes. The normal
# build carries Debian's flags too, so that `make test` packs it as it stands and checks the
# package.
$(BUILD)/build.ninja:
	$(call DEB_FLAGS,) cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DBATCHPIC_SANITIZE=address,undefined -DBATCHPIC_BENCH=OFF

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBATCHPIC_FUZZ=ON -DBATCHPIC_TESTS=OFF -DBATCHPIC_BENCH=OFF

# The package's own build: Debian's flags without -g, since the package carries no debug data.
$(PACKAGE_BUILD)/build.ninja:
	$(call DEB_FLAGS,DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g) \
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	  -DBATCHPIC_TESTS=OFF -DBATCHPIC_BENCH=OFF

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DBATCHPIC_SANITIZE=thread -DBATCHPIC_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/batchpic

test: test-main test-asan test-tsan

# The normal build packed as it stands (stripped), for the tests that check the package with
# lintian and hardening-check; `make package` makes the one to install.
test-main: package-deps build
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/$(BUILD)/package > /dev/null
	cd $(BUILD) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(CTEST_ENV) \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_init_order=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# The worker pool's tests with ThreadSanitizer.
test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target pool_tests
	cd $(TSAN_BUILD) && $(CTEST_ENV) TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L pool

# Each fuzz target for FUZZ_SECONDS on a fresh copy of its seed corpus, with libFuzzer's final
# figures; a finding stops its target, leaves its input in $(FUZZ_BUILD)/findings/ and fails the
# run once every target has had its turn. Not part of `make test`.
fuzz-deps:
	@bash tools/install-deps.sh fuzz

fuzz: fuzz-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	bash tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZERS)

bench: build
	cd $(BUILD) && for b in bench/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "./$$b"; done

# The README's pictures of each page, from the real window under the offscreen platform.
screenshots: build
	cmake --build $(BUILD) -j $(JOBS) --target batchpic_screenshots
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/batchpic_screenshots docs

# batchpic_<version>_amd64.deb in $(PACKAGE_BUILD): a Release build with Debian's hardening,
# stripped, packed by CPack with its manual page, copyright, changelog and AppStream file.
# The normal build's ctest then runs lintian on it. Installs lintian and its kin first.
package-deps:
	@bash tools/install-deps.sh package

package: package-deps $(PACKAGE_BUILD)/build.ninja
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
