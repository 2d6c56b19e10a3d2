// dlib's frontal face model in its plain serialised form, made by face_model_writer at build time.
    .section .rodata
    .balign 16
    .globl faceModelStart
    .type faceModelStart, @object
faceModelStart:
    .incbin "face_model.bin"
    .globl faceModelEnd
    .type faceModelEnd, @object
faceModelEnd:
    .byte 0
    .section .note.GNU-stack,"",@progbits
