/*
 * Pins down how Path joins, splits, compares and converts text, mostly through tables of inputs
 * and expected results. The work is on the text alone, so none of the paths named here has to
 * exist. Separators follow POSIX rules, and comparison goes by elements rather than characters.
 */
#include "zr/store/path.h"

#include <gmock/gmock.h>

#include <vector>

namespace ZR::Store {
namespace {

TEST(Path, Joins) {
  // An absolute tail replaces the head, an empty head adds no separator, and a backslash is an
  // ordinary character.
  const char* cases[][3] = {{"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/x", "/x"},
                            {"", "b", "b"},      {"/", "b", "/b"},     {"a", "b\\c", "a/b\\c"}};
  for (const auto& [head, tail, joined] : cases) {
    EXPECT_EQ((Path(head) / tail).ToUtf8(), joined);
    EXPECT_EQ(Path(head).Append(tail).ToUtf8(), joined);
  }
  Path twice = "a/b";
  // The argument is the object being changed, so Append must not lose its text while growing.
  EXPECT_EQ(twice.Append(twice).ToUtf8(), "a/b/a/b");
  EXPECT_EQ(Path("/a/m").Concat(".zrz").FilenameUtf8(), "m.zrz");
  // The dot in the folder's name is left alone, and the missing one before the new extension is
  // added.
  EXPECT_EQ(Path("/a.b/_digest.zri").ReplaceExtension("zri_old").ToUtf8(), "/a.b/_digest.zri_old");
}

TEST(Path, ComesApart) {
  // Only the last suffix counts, a leading dot starts no extension, and a trailing slash leaves an
  // empty name.
  const char* cases[][4] = {{"/a/file.tar.gz", "/a", "file.tar.gz", ".gz"},
                            {"/a/", "/a", "", ""},
                            {"/.profile", "/", ".profile", ""},
                            {"/", "/", "", ""},
                            {"name.", "", "name.", "."}};
  for (const auto& [text, parent, name, extension] : cases) {
    EXPECT_EQ(Path(text).ParentPath().ToUtf8(), parent);
    EXPECT_EQ(Path(text).Filename().ToUtf8(), name);
    EXPECT_EQ(Path(text).ExtensionUtf8(), extension);
  }

  std::vector<std::string> elements;
  for (const Path& element : Path("/a//b/")) elements.push_back(element.ToUtf8());
  EXPECT_THAT(elements, testing::ElementsAre("/", "a", "b", ""));
}

TEST(Path, ComparesByElements) {
  EXPECT_EQ(Path("/a//b"), Path("/a/b"));
  EXPECT_NE(Path("/A"), Path("/a"));
  EXPECT_TRUE(Path("/models").IsPrefixOf("/models/m1"));
  EXPECT_TRUE(Path("/models").IsPrefixOf("/models"));
  // A prefix of the text, but "mod" and "models" are different elements.
  EXPECT_FALSE(Path("/mod").IsPrefixOf("/models"));
  EXPECT_FALSE(Path("/models/m1").IsPrefixOf("/models"));
  EXPECT_FALSE(Path().IsPrefixOf("a"));
}

TEST(Path, FindsTheWayFromOnePathToAnother) {
  // From "/m/a" to "/m/b/c" only "/m" is shared: one step up, then "b/c". A "." or a trailing
  // slash in the base costs no step.
  const char* cases[][3] = {{"/m/a", "/m/b/c", "../b/c"}, {"/m/a", "/m/a", ""},
                            {"/m", "/m/a", "a"},          {"/m/a/./b", "/m", "../.."},
                            {"/m/a/", "/m/b", "../b"},    {"x/y", "z", "../../z"}};
  for (const auto& [base, target, way] : cases) {
    EXPECT_EQ(Path::LexicallyRelative(base, target).ToUtf8(), way);
  }
}

TEST(Path, ConvertsTextExactlyOrNotAtAll) {
  EXPECT_EQ(Path(L"/\u00E9\U0001F527").ToUtf8(), "/\xC3\xA9\xF0\x9F\x94\xA7");
  EXPECT_EQ(Path::FromUtf8("\xC3\xA9").WideString(), L"\u00E9");
  EXPECT_EQ(Path("caf\xE9").ToAnsi(), "caf\xE9");
  // The lone byte is kept as it is in a narrow path, but it is not valid UTF-8, so widening throws
  // instead of substituting a character.
  EXPECT_THROW(Path("caf\xE9").WideString(), std::system_error);
  EXPECT_THROW(Path(std::wstring(1, wchar_t{0xD800})), std::system_error);
}

}  // namespace
}  // namespace ZR::Store
