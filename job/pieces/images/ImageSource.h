#pragma once

#include "job/pieces/ContentKind.h"
#include "job/pieces/images/ImagePiece.h"

class TSourceFile;

/**
 * Reads the header of an image file of Kind (Jpeg, Png, Tiff) and describes the image as it goes
 * into the document: its own compressed data wherever PostScript reads it. False when the header
 * cannot be read or the file is of a form the sheet does not take.
 *
 *     TImageDescription image;
 *     if (DescribeImage(TContentKind::Jpeg, file, image))
 *         WriteCellPiece(out, MakeImagePiece(image, "a.jpg", file.Handle(), path), ...);
 */
// MaxLongSide above 0: an image with more pixels on its longer side is decoded and reduced to
// it (deflated), whatever route it would take otherwise.
bool DescribeImage(
    TContentKind Kind, TSourceFile& File, TImageDescription& Image, int MaxLongSide = 0);
