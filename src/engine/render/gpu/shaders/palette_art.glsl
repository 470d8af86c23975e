// The colour of pixel (u, v) of cell `cell` of an atlas sheet under a palette,
// shared by the tile and sprite shaders. Returns false where the sheet is
// missing, the colour index is masked as transparent or the palette entry
// has alpha 0.
// n / d for n below 2^24 and d above 0, exact: a float estimate is off by
// at most one, which the remainder sets right. Cheaper than the integer
// divide, which a software rasteriser runs lane by lane.
uint smallQuotient(uint n, uint d) {
  uint q = uint(float(n) / float(d));
  q -= uint(q * d > n);
  q += uint(n - q * d >= d);
  return q;
}

bool paletteArt(utexture2D atlas, texture2D paletteStore, utexture2D atlasRegions,
                uint sheet, uint cell, uint palette, ivec2 pixel, int tilePx,
                float paletteStoreW, out vec4 colour) {
  colour = vec4(0.0);
  uvec4 region = texelFetch(atlasRegions, ivec2(int(sheet), 0), 0);
  uint columns = region.y;
  if (columns == 0u) return false;
  ivec2 origin = ivec2(int(region.x & 0xFFFFu), int(region.x >> 16));
  uint row = smallQuotient(cell, columns);  // cell is a 16-bit number
  ivec2 at = origin + ivec2(int(cell - row * columns), int(row)) * tilePx + pixel;
  uint index = texelFetch(atlas, at, 0).x;
  if (index < 64u) {
    uint maskWord = index < 32u ? region.z : region.w;
    if (((maskWord >> (index & 31u)) & 1u) != 0u) return false;
  }
  uint entry = palette + index;
  uint width = uint(paletteStoreW);
  // The store's width is a power of two.
  colour = texelFetch(paletteStore, ivec2(int(entry & (width - 1u)), int(entry >> findLSB(width))), 0);
  return colour.a != 0.0;
}
