// Placeholder: the 8x8 font lands with the display.
