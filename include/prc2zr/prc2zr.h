/* The plug-in's interface, in C.
 *
 * A host loads libprc2zr.so, calls the two initialisation functions once, in either order, and then
 * _UsePRC2ZRFromTarvik for each conversion. One conversion runs at a time in a process. No function
 * lets an exception out or ends the process. */

#ifndef PRC2ZR_PRC2ZR_H
#define PRC2ZR_PRC2ZR_H

#include <stddef.h>
#include <stdint.h>

#define PRC2ZR_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Ties a host entity to its node in the model-structure tree of the output. */
typedef struct IdRecord {
  uint64_t entity;
  uint64_t context; /* The entity under which it was met; 0 for a root occurrence. */
  uint32_t nodeId;
  uint32_t padding; /* Not written. */
} IdRecord;

typedef struct TemplateArgs {
  const void* reserved;
  const char* templatePath; /* Needed for the format "HTML" only. */
} TemplateArgs;

/* What `ext` points to when `extVersion` is 1. */
typedef struct UseArgs {
  const void* reserved;
  const TemplateArgs* templateArgs;
  uint32_t idRecordCount; /* Out. */
  uint32_t padding;
  /* Out. The host frees the array, after a failed conversion too. Some failures leave both fields
   * untouched, so start with zeros. Null, whatever the count, when the allocator fails. */
  IdRecord* idRecords;
} UseArgs;

/* `hostModule` is the dlopen handle of the library that exports KVXGetProcAddress. The two memory
 * callbacks are handed on to that SDK. */
PRC2ZR_EXPORT void _InitPRC2ZRFromTarvik(void* hostModule, void* (*allocFn)(size_t),
                                         void (*freeFn)(void*));

/* `outputAlloc` allocates the IdRecord array. Without it, malloc does. */
PRC2ZR_EXPORT void _InitPRC2ZRFromTarvik2(void* (*outputAlloc)(size_t), void* reserved);

/* Converts a model file that the host has loaded. Returns 1 when the output is complete, else 0.
 *
 *   outputPath  The file to write, in UTF-8. A temporary folder is made beside it, and removed.
 *   format      "ZRS" or "HTML", in any letter case. A page is its template with the first
 *               "<!-- ZR_MODEL_DATA -->" replaced by the model in base64.
 *   flag        Not 0 to add the exact geometry of faces and edges, for measuring.
 *   extVersion  1: `ext` is a UseArgs. 0: `ext` is the template's path, or null for "ZRS".
 *
 * The host's model changes: items get their tessellation, markups their semantic texts and, with
 * `flag`, curves and surfaces their analytic form. Floating-point exceptions are masked on the
 * calling thread, and stay so. */
PRC2ZR_EXPORT uint32_t _UsePRC2ZRFromTarvik(uint64_t modelFile, const char* outputPath,
                                            const char* format, int32_t flag, uint32_t extVersion,
                                            uint32_t reserved, void* ext);

#ifdef __cplusplus
}
#endif

#endif
