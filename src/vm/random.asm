; The next piece. The divider register is the only source of variation:
; starting from 0, a steps through 0, 4, 8, 12, 16, 20, 24 and back to 0 once
; for every count of the divider's value less one, so the result is
; 4 x (((DIV + 255) mod 256) mod 7), one of the seven piece codes.
; Takes nothing, changes only A, B and F, returns the piece in A.

        ldh a,[rDIV]
        ld b,a
restart:
        xor a
step:
        dec b
        jr z,done
        inc a
        inc a
        inc a
        inc a
        cp $1c
        jr z,restart        ; 28 wraps to 0
        jr step
done:
        ret
