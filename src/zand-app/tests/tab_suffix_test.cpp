// Folders that tell same-named tabs apart.

#include "zand-app/frame/paint/tab_suffix.h"

#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

TEST(ParentFolderComponents, SplitsTheFolderAboveAFile) {
    const struct {
        std::string path;
        std::vector<std::string> components;
    } CASES[] = {
        {"/home/user/src/main.rs", {"/", "home", "user", "src"}},
        {"main.rs", {}},
        {"/", {}},
        {"", {}},
        {"/main.rs", {"/"}},
        {"../lib/x.rs", {"..", "lib"}},
        {"./x.rs", {"."}},
        {"/a//b/./c/", {"/", "a", "b"}},
        {"/bad\xff\xfe/x.rs", {"/", "bad\xef\xbf\xbd\xef\xbf\xbd"}},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(parent_folder_components(c.path), c.components) << c.path;
}

std::vector<editor::Document> tabs(std::vector<std::optional<std::string>> paths) {
    std::vector<editor::Document> out;
    for (size_t i = 0; i < paths.size(); ++i) {
        uint64_t id = i + 1;
        if (paths[i])
            out.push_back(editor::Document::new_pending(id, *paths[i]));
        else {
            out.push_back(editor::Document::new_document(id, platform::Rope("")));
            out.back().name = "main.c";
        }
    }
    return out;
}

TEST(TabDistinguishingSuffix, ShortestTailNoOtherTabShares) {
    using Suffixes = std::vector<std::optional<std::string>>;
    const struct {
        std::vector<std::optional<std::string>> paths;
        Suffixes suffixes;
    } CASES[] = {
        {{"a/src/main.c", "b/src/main.c"}, {"a/src", "b/src"}},
        {{"a/src/main.c", "b/src/main.c", "c/lib/main.c"}, {"a/src", "b/src", "lib"}},
        {{"/x/main.c", "/y/main.c"}, {"x", "y"}},
        // The root folder shows nothing; the other file still shows its folder.
        {{"/main.c", "/x/main.c"}, {std::nullopt, "x"}},
        // A name no other tab shares needs no suffix.
        {{"/x/main.c", "/x/other.c"}, {std::nullopt, std::nullopt}},
        // A tab without a path never gets one and is no clash for the others.
        {{std::nullopt, "/x/main.c"}, {std::nullopt, std::nullopt}},
        // Nothing tells them apart: the whole folder path, root slash dropped.
        {{"/a/b/main.c", "/a/b/main.c"}, {"a/b", "a/b"}},
        // One folder path is the tail of the other.
        {{"/src/main.c", "/x/src/main.c"}, {"src", "x/src"}},
    };
    for (const auto& c : CASES) {
        std::vector<editor::Document> documents = tabs(c.paths);
        Suffixes got;
        for (size_t i = 0; i < documents.size(); ++i)
            got.push_back(tab_distinguishing_suffix(documents, i));
        EXPECT_EQ(got, c.suffixes) << *c.paths.back();
    }
    std::vector<editor::Document> documents = tabs({"a/src/main.c", "b/src/main.c"});
    EXPECT_EQ(tab_distinguishing_suffix(documents, 2), std::nullopt);
}

} // namespace
