; Boots the resident sound driver: switches the sound hardware on with every
; channel routed to both outputs at full master volume, clears the driver's
; 256 bytes of work memory $DF00-$DFFF from the top down, and runs the
; driver's initialisation entry.

        ld a,$80
        ldh [rNR52],a       ; sound hardware on
        ld a,$ff
        ldh [rNR51],a       ; every channel to both outputs
        ld a,$77
        ldh [rNR50],a       ; master volume 7 on both sides
        xor a
        ld hl,$dfff
        ld b,0              ; 256 iterations
clear:
        ld [hl-],a
        dec b
        jr nz,clear
        call $7ff3          ; the sound driver's initialisation entry
        ret
