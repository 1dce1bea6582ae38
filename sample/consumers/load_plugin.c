/* Loads the plug-in from C:  load_plugin LIBRARY */

#include <dlfcn.h>
#include <prc2zr/prc2zr.h>
#include <stdio.h>
#include <stdlib.h>

#define FIND(library, function) ((__typeof__(function)*)dlsym(library, #function))

/* `plugin` and `sdk` are handles from dlopen; `modelFile` is a model that the SDK has loaded. */
static int Convert(void* plugin, void* sdk, uint64_t modelFile, const char* path) {
  FIND(plugin, _InitPRC2ZRFromTarvik)(sdk, malloc, free);
  FIND(plugin, _InitPRC2ZRFromTarvik2)(malloc, NULL);

  UseArgs args = {0};
  const uint32_t done = FIND(plugin, _UsePRC2ZRFromTarvik)(modelFile, path, "ZRS", 0, 1, 0, &args);
  /* args.idRecords now ties args.idRecordCount entities to their nodes in the output. */
  free(args.idRecords);
  return done == 1;
}

int main(int argc, char** argv) {
  void* plugin = argc == 2 ? dlopen(argv[1], RTLD_NOW) : NULL;
  if (plugin == NULL) {
    fprintf(stderr, "%s\n", argc == 2 ? dlerror() : "usage: load_plugin LIBRARY");
    return EXIT_FAILURE;
  }
  /* This program has no SDK to give, so the right answer is a refusal. */
  return Convert(plugin, NULL, 0, "model.zrs") ? EXIT_FAILURE : EXIT_SUCCESS;
}
