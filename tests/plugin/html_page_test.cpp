#include "plugin/html_page.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "base/scope_exit.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace ZR::Testing {
namespace {

TEST(HtmlPage, Base64IsPaddedOnlyAtTheEndOfTheFile) {
  std::string longText;
  for (int n = 0; n < 50'000; ++n) longText += "YWFh";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xFE", "+//+"},
      {std::string(150'001, 'a'), longText + "YQ=="}};
  const TempFolder folder;
  for (const auto& [bytes, expected] : cases) {
    WriteTextFile(folder / "data", bytes);
    std::string text;
    EXPECT_TRUE(Base64EncodeFile(Store::FileSystem::Default(), folder / "data", text));
    EXPECT_EQ(text, expected);
  }
}

TEST(HtmlPage, NoFailedFileOperationGoesUnnoticedOrSpoilsAnOldPage) {
  const TempFolder folder;
  WriteTextFile(folder / "model.zrs", "foobar");
  WriteTextFile(folder / "template", "<<!-- ZR_MODEL_DATA -->>");
  size_t unnoticed = 0;
  for (size_t nth = 1;; ++nth) {
    WriteTextFile(folder / "page", "old");
    FaultyFileSystem fileSystem;
    fileSystem.Inject({.nth = nth, .shortTransfer = true});
    const PageResult result =
        WriteHtmlPage({folder / "model.zrs", folder / "template", folder / "page"}, fileSystem);
    if (fileSystem.FailureCount() == 0) {
      EXPECT_EQ(result, PageResult::Written);
      break;
    }
    if (result == PageResult::Written) {
      ++unnoticed;
      EXPECT_EQ(ReadTextFile(folder / "page"), "<Zm9vYmFy>") << nth;
    } else {
      EXPECT_THAT(result, testing::AnyOf(PageResult::ReadFailed, PageResult::WriteFailed)) << nth;
      EXPECT_EQ(ReadTextFile(folder / "page"), "old") << nth;
    }
    EXPECT_THAT(folder.Names(), testing::ElementsAre("model.zrs", "page", "template")) << nth;
  }
  EXPECT_EQ(ReadTextFile(folder / "page"), "<Zm9vYmFy>");
  EXPECT_THAT(folder.Names(), testing::ElementsAre("model.zrs", "page", "template"));
  EXPECT_EQ(unnoticed, 1u)
      << "only the sync of the folder, once the new page is in it, may fail so";
}

TEST(HtmlPage, AThreadThatChangesTheCurrentDirectoryMeanwhileDoesNotMoveThePage) {
  const TempFolder here;
  const TempFolder elsewhere;
  WriteTextFile(here / "model.zrs", "foobar");
  WriteTextFile(here / "template", "<<!-- ZR_MODEL_DATA -->>");
  const std::filesystem::path before = std::filesystem::current_path();
  const ScopeExit restore([&] { std::filesystem::current_path(before); });
  std::filesystem::current_path(here.Root());

  FaultyFileSystem fileSystem;
  fileSystem.onNewFile = [&](const Store::Path& path) {
    if (path.ExtensionUtf8() == ".writing") std::filesystem::current_path(elsewhere.Root());
  };
  EXPECT_EQ(WriteHtmlPage({"model.zrs", "template", "page.html"}, fileSystem), PageResult::Written);
  EXPECT_EQ(ReadTextFile(here / "page.html"), "<Zm9vYmFy>");
  EXPECT_THAT(here.Names(), testing::ElementsAre("model.zrs", "page.html", "template"));
  EXPECT_THAT(elsewhere.Names(), testing::IsEmpty());
}

}  // namespace
}  // namespace ZR::Testing
