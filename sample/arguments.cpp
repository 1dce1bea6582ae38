/*
 * Turns the command line into an Arguments, or ends the process.
 */
#include "sample/arguments.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "sample/loaded_plugin.h"
#include "sample/scenes/scenes.h"

namespace ZR::Sample {

Arguments ParseArguments(int argc, char** argv) {
  // Built from the program's own location, so the default template is found from any working
  // directory.
  Arguments arguments{.pageTemplate = BuildFolder() / "share" / "page_template.html"};

  CLI::App app("Builds a scene in the stand-in host and has the plug-in convert it.");
  app.add_option("--scene", arguments.scene, "The scene to build")
      ->check(CLI::IsMember(SceneNames()))
      ->capture_default_str();
  // Left out, the size stays empty and the scene's own default applies, whereas 0 counts as a
  // given size.
  app.add_option("--size", arguments.size,
                 "Triangles of terrain, leaves of assembly and subassemblies, items of styled")
      ->check(CLI::Range(uint32_t{0}, UINT32_MAX).description(""));
  app.add_option("--format", arguments.format, "ZRS or HTML")->capture_default_str();
  app.add_option("--template", arguments.pageTemplate, "The template of an HTML page");
  app.add_flag("--exact-brep", arguments.exactBrep, "Add the exact geometry of faces and edges");
  app.add_option("OUTPUT", arguments.output, "The file to write")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 throws for --help too. Its exit() prints the text and returns 0 for help, so a
    // mistyped option ends with status 2.
    std::exit(app.exit(error) == 0 ? EXIT_SUCCESS : kBadArguments);
  }
  return arguments;
}

}  // namespace ZR::Sample
