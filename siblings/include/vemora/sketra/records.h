/* Value records of the drawing module vemora.sketra.
 *
 * These are the in-memory forms in which the value types Color, PointF,
 * Rectangle and RectangleF cross the capsule interface: element 0 of a
 * "_C_APITV1_" capsule writes one record through the pointer it is given,
 * element 1 reads one from the address it is given. A caller reserves a
 * zero-filled record of the right type and never needs to look inside it.
 *
 * Plain C, no Python headers: the interop layer includes it as well. */
#ifndef VEMORA_SKETRA_RECORDS_H
#define VEMORA_SKETRA_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 32-bit ARGB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7. */
typedef struct ShlColorObject {
    uint32_t argb;
} ShlColorObject;

typedef struct ShlPointFObject {
    float x;
    float y;
} ShlPointFObject;

typedef struct ShlRectangleObject {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} ShlRectangleObject;

typedef struct ShlRectangleFObject {
    float x;
    float y;
    float width;
    float height;
} ShlRectangleFObject;

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(ShlColorObject) == 4, "ShlColorObject is one uint32");
static_assert(sizeof(ShlPointFObject) == 8, "ShlPointFObject is two floats");
static_assert(sizeof(ShlRectangleObject) == 16, "ShlRectangleObject is four int32");
static_assert(sizeof(ShlRectangleFObject) == 16, "ShlRectangleFObject is four floats");
#endif

#endif /* VEMORA_SKETRA_RECORDS_H */
