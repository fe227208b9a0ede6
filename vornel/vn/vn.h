/* The host's matrix library: real (and complex) double arrays with column-major data. */
#pragma once

#include <cstddef>

#if defined(_WIN32)
#if defined(VN_BUILDING)
#define VN_API __declspec(dllexport)
#else
#define VN_API __declspec(dllimport)
#endif
#else
#define VN_API __attribute__((visibility("default")))
#endif

extern "C" {

typedef struct vnArray vnArray;

typedef enum vnClassID {
  vnUNKNOWN_CLASS = 0,
  vnDOUBLE_CLASS = 6,
  vnSINGLE_CLASS = 7,
  vnINT32_CLASS = 12,
  vnCHAR_CLASS = 4
} vnClassID;

typedef enum vnComplexity { vnREAL = 0, vnCOMPLEX = 1 } vnComplexity;

/* A rows x columns double matrix, zero-filled; null when memory runs out. */
VN_API vnArray* vnCreateDoubleMatrix(int rows, int columns, vnComplexity complexity);
/* A rows x columns array of another numeric class (its data is still read as doubles). */
VN_API vnArray* vnCreateNumericMatrix(int rows, int columns, vnClassID class_id,
                                      vnComplexity complexity);
VN_API void vnDestroyArray(vnArray* array);
/* Number of columns. */
VN_API int vnGetN(const vnArray* array);
/* Number of rows. */
VN_API int vnGetM(const vnArray* array);
/* The dimensions, first the number of rows; vnGetNumberOfDimensions of them. */
VN_API const int* vnGetDimensions(const vnArray* array);
VN_API int vnGetNumberOfDimensions(const vnArray* array);
VN_API vnClassID vnGetClassID(const vnArray* array);
/* Real data, column by column; imaginary data or null. */
VN_API double* vnGetPr(const vnArray* array);
VN_API double* vnGetPi(const vnArray* array);
/* Number of live arrays (for leak checks in tests). */
VN_API long vnLiveArrayCount(void);
}
