/* The capsule interface of the vemora sibling modules.
 *
 * Every capsule is named by its own import path (for example
 * "vemora.sketra.drawing2d._C_APIT_Matrix") and points to a read-only array
 * of function pointers, stored as VemoraCapsuleSlot and cast back to the
 * element's own type by the reader. Unfilled elements are null.
 *
 *   capsule                                   length  filled
 *   vemora.tennic._C_APIF                     1       0: VemoraCastResultNew
 *   vemora.sketra._C_APITV1_PointF, _Color    3       0, 1 (value records)
 *   vemora.sketra._C_APITV1_Rectangle(F)      3       1    (value records)
 *   vemora.sketra._C_APIT_GraphicsUnit        3       0    (int32 enumeration)
 *   vemora.sketra._C_APIT_RotateFlipType      3       1    (int32 enumeration)
 *   vemora.sketra.imaging._C_APIT_ColorMap    3       0, 1 (handle)
 *   every other vemora.sketra[.*]._C_APIT_*   3       1    (handle)
 *   vemora.mirvane._C_APIT_Type, _Object      3       1, 2 (handle)
 *   vemora.mirvane._C_APIT_Enum               3       1    (handle)
 *
 * Handles are opaque .NET handles. Element 1 of a handle type takes over
 * the handle (the new wrapper releases it) and answers None for a null
 * handle; when it fails, the handle stays the caller's. Element 0 and
 * element 2 lend the wrapper's handle, which stays owned by the wrapper. The value records are in vemora/sketra/records.h. */
#ifndef VEMORA_SIBLINGS_CAPSULES_H
#define VEMORA_SIBLINGS_CAPSULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _object; /* PyObject */

typedef void (*VemoraCapsuleSlot)(void);

enum {
    VEMORA_CAPSULE_PY_TO_CLR = 0,
    VEMORA_CAPSULE_CLR_TO_PY = 1,
    VEMORA_CAPSULE_PY_TO_CLR_TRANSFER = 2,
    VEMORA_CAPSULE_CONVERTER_SLOTS = 3
};

/* Element 0: an "O&" converter. Writes the value record, the int32
 * enumeration value or the handle through out; 1 on success, 0 with a
 * Python error set. */
typedef int (*VemoraPyToClr)(struct _object* obj, void* out);

/* Element 1 of handle and value types: value is the handle, or the address
 * of the value record. A new reference, or null with a Python error set. */
typedef struct _object* (*VemoraClrToPy)(void* value);

/* Element 1 of the enumerations: the member of that int32 value. */
typedef struct _object* (*VemoraEnumToPy)(int32_t value);

/* Element 2: stores the handle and answers non-zero when obj is one of the
 * module's wrappers of that kind; answers 0 otherwise and raises nothing. */
typedef int (*VemoraPyToClrTransfer)(struct _object* obj, void** handle);

/* Element 0 of "vemora.tennic._C_APIF": a new cast result holding code and
 * value (None for null). The caller keeps its own reference to value. */
typedef struct _object* (*VemoraCastResultNew)(int code, struct _object* value);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VEMORA_SIBLINGS_CAPSULES_H */
