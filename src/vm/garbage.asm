; One cell of a garbage row. A alternates between $80 and $2F once for every
; count of the divider's value (256 counts for 0): an even divider leaves $2F,
; the empty cell; an odd one gives a filled cell, $80 plus the low three bits
; of the divider read a second time.
; Takes nothing, changes only A, B and F, returns the cell in A.

        ldh a,[rDIV]
        ld b,a
filled:
        ld a,$80
count:
        dec b
        jr z,chosen
        cp $80
        jr nz,filled        ; a was $2F: back to $80
        ld a,$2f
        jr count
chosen:
        cp $2f
        jr z,done           ; the empty cell
        ldh a,[rDIV]
        and $07
        or $80
done:
        ret
