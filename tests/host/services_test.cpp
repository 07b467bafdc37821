// The editor's services on real files: OS, ProjectSettings, FileAccess and
// DirAccess, called through method binds as an extension calls them.
#include "support/editor_fixture.hpp"

#include <kelvo_host/value.hpp>

#include <array>

namespace {

using kelvo::host::EditorOptions;
using kelvo::host::PackedByteArray;
using kelvo::host::String;
using kelvo::host::StringName;
using kelvo::host::Value;
using kelvo::host::test::EditorTest;
using kelvo::host::test::read_file;
using kelvo::host::test::TempFolder;
using kelvo::host::test::write_file;

// Every call goes through classdb_get_method_bind and object_method_bind_ptrcall, resolved by
// name. Arguments are passed as an array of pointers to each value, and the result is written
// through `result`.
class ServicesTest : public EditorTest {
protected:
    // Calls a method bind by class and name.
    void call(const char *class_name, const char *method, KXObjectPtr self, std::vector<KXConstTypePtr> arguments,
              KXTypePtr result) {
        const StringName class_id(class_name);
        const StringName method_id(method);
        KXMethodBindPtr bind = KELVO_TEST_RESOLVE(classdb_get_method_bind)(&class_id, &method_id, 0);
        // An ASSERT inside a void helper returns from the helper only, so the test goes on without
        // the call.
        ASSERT_NE(bind, nullptr) << class_name << "." << method;
        KELVO_TEST_RESOLVE(object_method_bind_ptrcall)(bind, self, arguments.data(), result);
    }

    KXObjectPtr singleton(const char *name) {
        const StringName id(name);
        return KELVO_TEST_RESOLVE(global_get_singleton)(&id);
    }

    // FileAccess.open is called with no object, and `file` stays null when the open fails, as
    // OpenAnswersNullWhenTheFileCannotBeOpened checks.
    KXObjectPtr open(const std::filesystem::path &path, std::int64_t mode) {
        const String text = String::from_utf8(path.string());
        KXObjectPtr file = nullptr;
        call("FileAccess", "open", nullptr, {&text, &mode}, &file);
        return file;
    }

    void store_string(KXObjectPtr file, const char *text) {
        const String value = String::from_utf8(text);
        call("FileAccess", "store_string", file, {&value}, nullptr);
    }

    // Drops the one reference an opened file carries, as a reference
    // holder does, and destroys it when that was the last.
    void release(KXObjectPtr file) {
        // unreference answers 1 only when it dropped the last reference. The check therefore
        // proves that the opened file carried exactly one reference.
        KXBool last = 0;
        call("RefCounted", "unreference", file, {}, &last);
        EXPECT_EQ(last, 1);
        KELVO_TEST_RESOLVE(object_destroy)(file);
    }

    PackedByteArray entropy(std::int64_t count) {
        PackedByteArray bytes;
        call("OS", "get_entropy", singleton("OS"), {&count}, &bytes);
        return bytes;
    }
};

TEST_F(ServicesTest, TheEditorMakesTheProjectsOwnFolderAsItStarts) {
    EXPECT_TRUE(std::filesystem::is_directory(project() / ".kelvo"));
    EXPECT_EQ(editor().project_dir(), std::filesystem::canonical(project()));
}

TEST_F(ServicesTest, RefusesAMissingProjectFolder) {
    // The fixture's editor is reset first, because a second editor cannot be made while one lives.
    editor_.reset();
    // The constructor throws without creating the missing folder, as the next line checks.
    EXPECT_THROW(kelvo::host::Editor(EditorOptions{.project_dir = project() / "missing"}), kelvo::host::HostError);
    EXPECT_FALSE(std::filesystem::exists(project() / "missing"));
}

TEST_F(ServicesTest, OnlyOneEditorLivesAtATime) {
    // The fixture's editor is still alive here, so making another one throws.
    EXPECT_THROW(kelvo::host::Editor(EditorOptions{.project_dir = project()}), kelvo::host::HostError);
}

TEST_F(ServicesTest, GlobalizePathMapsTheProjectScheme) {
    const std::string root = std::filesystem::canonical(project()).string();
    for (const auto &[given, expected] : std::vector<std::pair<std::string, std::string>>{
             {"res://.kelvo/git-cas00ff.crt", root + "/.kelvo/git-cas00ff.crt"},
             {"res://", root},
             {"/already/absolute", "/already/absolute"},
         }) {
        const String path = String::from_utf8(given);
        String result;
        call("ProjectSettings", "globalize_path", singleton("ProjectSettings"), {&path}, &result);
        EXPECT_EQ(result.utf8(), expected) << given;
    }
}

TEST_F(ServicesTest, EntropyAnswersTheBytesAskedForAndDiffers) {
    const PackedByteArray first = entropy(128);
    const PackedByteArray second = entropy(128);
    EXPECT_EQ(first.size(), 128U);
    EXPECT_FALSE(first == second) << "two draws of 128 random bytes do not match";
    EXPECT_EQ(entropy(0).size(), 0U);
}

TEST_F(ServicesTest, EntropyCanBeMadeShortOrLongForTests) {
    // entropy_size_delta is added to the count asked for: 8 - 1 gives 7 bytes, and 8 + 3 gives 11.
    start_editor({.entropy_size_delta = -1});
    EXPECT_EQ(entropy(8).size(), 7U);
    start_editor({.entropy_size_delta = 3});
    EXPECT_EQ(entropy(8).size(), 11U);
}

TEST_F(ServicesTest, TheEditorCanRunWithoutAnOsSingleton) {
    start_editor({.os_singleton = false});
    EXPECT_EQ(singleton("OS"), nullptr);
    EXPECT_NE(singleton("ProjectSettings"), nullptr);
}

TEST_F(ServicesTest, CaCertificatesComeFromTheGivenFileOrAreEmpty) {
    const TempFolder folder;
    write_file(folder / "bundle.crt", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    for (const auto &[file, expected] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {folder / "bundle.crt", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"},
             {folder / "missing.crt", ""},
         }) {
        start_editor({.ca_file = file});
        // The result starts non-empty, so the empty expectation for a missing file proves that the
        // call wrote "".
        String certificates(U"not empty");
        call("OS", "get_system_ca_certificates", singleton("OS"), {}, &certificates);
        EXPECT_EQ(certificates.utf8(), expected) << file;
    }
}

TEST_F(ServicesTest, WriteModeCreatesTheFileAndStoresTextAndBytes) {
    const auto path = project() / "written.txt";
    KXObjectPtr file = open(path, 2);
    ASSERT_NE(file, nullptr);
    store_string(file, "h\xc3\xa9llo\n");
    const PackedByteArray bytes({0x00, 0xFF});
    call("FileAccess", "store_buffer", file, {&bytes}, nullptr);
    call("FileAccess", "close", file, {}, nullptr);
    // The length 9 is given explicitly because the expected bytes contain a NUL, where a plain
    // char pointer constructor would stop.
    EXPECT_EQ(read_file(path), std::string("h\xc3\xa9llo\n\x00\xFF", 9));
    release(file);
}

TEST_F(ServicesTest, WriteReadModeTruncatesAnExistingFile) {
    const auto path = project() / "bundle.crt";
    write_file(path, "old and longer content");
    // This open uses mode 7, the write-read mode of the test's name. There is no close call, so
    // only the destruction in release can write the data out.
    KXObjectPtr file = open(path, 7);
    ASSERT_NE(file, nullptr);
    store_string(file, "new");
    release(file);
    EXPECT_EQ(read_file(path), "new") << "destroying the object closed the file with its data";
}

TEST_F(ServicesTest, OpenAnswersNullWhenTheFileCannotBeOpened) {
    // The four cases are: a missing parent folder, reading a missing file, a folder, and an
    // unknown mode. The last case must also leave no file behind.
    EXPECT_EQ(open(project() / "missing" / "file.txt", 2), nullptr);
    EXPECT_EQ(open(project() / "missing.txt", 1), nullptr) << "reading needs an existing file";
    EXPECT_EQ(open(project(), 2), nullptr) << "a folder is no file to write";
    EXPECT_EQ(open(project() / "any.txt", 5), nullptr) << "there is no mode 5";
    EXPECT_FALSE(std::filesystem::exists(project() / "any.txt"));
}

TEST_F(ServicesTest, FileExistsForFilesOnly) {
    write_file(project() / ".gitignore", "x");
    for (const auto &[path, expected] : std::vector<std::pair<std::filesystem::path, bool>>{
             {project() / ".gitignore", true}, {project() / ".kelvo", false}, {project() / "none", false}}) {
        const String text = String::from_utf8(path.string());
        // exists starts at 2, so both 0 and 1 show that the call wrote a value.
        KXBool exists = 2;
        call("FileAccess", "file_exists", nullptr, {&text}, &exists);
        EXPECT_EQ(exists, expected ? 1 : 0) << path;
    }
}

TEST_F(ServicesTest, RemoveAbsoluteDeletesAndAnswersAnErrorCodeOtherwise) {
    const auto path = project() / ".kelvo" / "git-cas.crt";
    write_file(path, "x");
    // The first call deletes the file and answers 0. The second finds nothing to delete and
    // answers 7. The file is absent after both calls.
    for (const std::int64_t expected : {std::int64_t{0}, std::int64_t{7}}) {
        const String text = String::from_utf8(path.string());
        std::int64_t code = -1;
        call("DirAccess", "remove_absolute", nullptr, {&text}, &code);
        EXPECT_EQ(code, expected);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ServicesTest, MisusedObjectsAreReportedNotFollowed) {
    int not_an_object = 0;
    // Neither destroy acts on its pointer. Each adds one message to the editor's output, which
    // take_output hands over.
    KELVO_TEST_RESOLVE(object_destroy)(&not_an_object);
    KELVO_TEST_RESOLVE(object_destroy)(singleton("OS"));
    const auto output = editor().take_output();
    ASSERT_EQ(output.size(), 2U);
    EXPECT_EQ(output[0].text, "object_destroy: the pointer is no living object.");
    EXPECT_EQ(output[1].text, "object_destroy: the singleton \"OS\" belongs to the editor.");
}

} // namespace
