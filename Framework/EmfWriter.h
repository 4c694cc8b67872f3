// Our own writer of the Enhanced Metafile format for recorded pictures. It writes what the
// common readers (Windows, LibreOffice, emf2svg) agree on:
// - the header's frame (rclFrame, 0.01 mm, inclusive) is round(W * 2540 / D) - 1 for W
//   pixels at D dpi, which is what readers size the page by; szlDevice is {W, H} and
//   szlMillimeters the rounded millimetres, so a page comes out at its physical size;
// - fills are BITBLT records with PATCOPY, the form every reader paints;
// - one-pixel pens are CREATEPEN, wide pens EXTCREATEPEN with PS_GEOMETRIC (round ends,
//   as the platform draws them); brushes CREATEBRUSHINDIRECT, fonts
//   EXTCREATEFONTINDIRECTW; a rectangle is a fill and a closed outline;
// - single pixels are one-pixel fills (SETPIXELV is not read by every reader); styled
//   one-pixel pens are written as their dashes (POLYPOLYLINE of solid pieces), since
//   readers draw pen styles each their own way or not at all; SETROP2 only for a mix other
//   than copy;
// - a record drawn under a clip is wrapped in SAVEDC / INTERSECTCLIPRECT / RESTOREDC;
// - text is EXTTEXTOUTW with the reference device's advances as its Dx array (or readers
//   space the glyphs by their own fonts), always in transparent mode (SETBKMODE set
//   explicitly, the default being opaque), its opaque background a fill of its own;
// - bitmaps are STRETCHDIBITS with a 24-bit bottom-up DIB, rows padded to 4 bytes; a
//   blended bitmap is composed over white (the pixels it would cover are not known);
// - viewport moves are never written: coordinates are already device pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "Framework/KIRVAExport.h"

namespace kirva {

class TMetafile;

/// The EMF file of Metafile, by the rules above.
KIRVA_FRAMEWORK_API std::vector<std::uint8_t> WriteEmf(const TMetafile& Metafile);

// EMF record type numbers used by the writer (and by tests that read files back).
namespace emr {
constexpr std::uint32_t HEADER = 1;
constexpr std::uint32_t POLYGON = 3;
constexpr std::uint32_t POLYLINE = 4;
constexpr std::uint32_t POLYPOLYLINE = 7;
constexpr std::uint32_t EOF_ = 14;
constexpr std::uint32_t SETPIXELV = 15;
constexpr std::uint32_t SETBKMODE = 18;
constexpr std::uint32_t SETPOLYFILLMODE = 19;
constexpr std::uint32_t SETROP2 = 20;
constexpr std::uint32_t SETTEXTALIGN = 22;
constexpr std::uint32_t SETTEXTCOLOR = 24;
constexpr std::uint32_t SETBKCOLOR = 25;
constexpr std::uint32_t INTERSECTCLIPRECT = 30;
constexpr std::uint32_t SAVEDC = 33;
constexpr std::uint32_t RESTOREDC = 34;
constexpr std::uint32_t SELECTOBJECT = 37;
constexpr std::uint32_t CREATEPEN = 38;
constexpr std::uint32_t CREATEBRUSHINDIRECT = 39;
constexpr std::uint32_t DELETEOBJECT = 40;
constexpr std::uint32_t RECTANGLE = 43;
constexpr std::uint32_t BITBLT = 76;
constexpr std::uint32_t STRETCHDIBITS = 81;
constexpr std::uint32_t EXTCREATEFONTINDIRECTW = 82;
constexpr std::uint32_t EXTTEXTOUTW = 84;
constexpr std::uint32_t EXTCREATEPEN = 95;
}  // namespace emr

}  // namespace kirva
