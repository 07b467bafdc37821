// The binding's values and the editor's services as an extension uses them,
// through the test extension's ServiceProbe class (each of its operations
// stands for one service).
#include "extension_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kelvo::bindings_test {
namespace {

using host::OutputRecord;
using host::OutputType;
using host::SourceLocation;
using host::Value;

// The source name the probe gives its located reports; located() puts it on every expected record.
constexpr const char *probe_source = "kelvo-test/service_probe";

OutputRecord located(OutputType p_type, std::string p_text, std::string p_function, int32_t p_line)
{
    return OutputRecord{p_type, std::move(p_text), SourceLocation{std::move(p_function), probe_source, p_line}};
}

OutputRecord unlocated(OutputType p_type, std::string p_text)
{
    return OutputRecord{p_type, std::move(p_text), std::nullopt};
}

// Each test gets a session and one ServiceProbe instance. The constructor drains the output of
// creating the instance, so a test sees only its own calls' output.
class Services : public ::testing::Test {
protected:
    explicit Services(host::EditorOptions p_options = {})
        : session_(std::move(p_options)), probe_(session_.editor().create_instance("ServiceProbe"))
    {
        session_.editor().take_output();
    }

    Value call(const char *p_operation, std::initializer_list<Value> p_arguments = {})
    {
        return probe_.call(p_operation, p_arguments);
    }
    std::vector<OutputRecord> output() { return session_.editor().take_output(); }
    const std::filesystem::path &folder() const { return session_.folder(); }

    ExtensionSession session_;
    host::Instance probe_;
};

// _initialize writes a String and then bytes to the path, giving "hello wörld" with no report.
TEST_F(Services, FilesAreWrittenAsStringAndBytes)
{
    const std::filesystem::path file = folder() / "written.txt";
    EXPECT_EQ(call("_initialize", {Value::text(file.string())}), Value(true));
    EXPECT_EQ(read_file(file), "hello wörld");
    EXPECT_TRUE(output().empty());
}

// When the folder is missing, _initialize answers false and reports the failed null check with its
// condition text and location.
TEST_F(Services, AFileThatCannotBeOpenedIsReportedWithTheCondition)
{
    const std::filesystem::path file = folder() / "missing-folder" / "file.txt";
    EXPECT_EQ(call("_initialize", {Value::text(file.string())}), Value(false));
    EXPECT_EQ(output(), std::vector<OutputRecord>{located(OutputType::error,
                                                          "Condition \"file.is_null()\" is true. Returning: false",
                                                          "_initialize", 10)});
}

// _pull holds the same file through two references. Exactly one FileAccess destruction must be
// journaled, and each release prints true.
TEST_F(Services, TwoReferencesToOneFileEndItOnceWhenTheLastIsDropped)
{
    const std::filesystem::path file = folder() / "shared.txt";
    session_.editor().clear_journal();

    call("_pull", {Value::text(file.string())});

    EXPECT_EQ(read_file(file), "kept");
    int destroyed = 0;
    for (const host::JournalEvent &event : session_.editor().journal()) {
        destroyed += event.kind == host::JournalKind::destroy_object && event.class_name == "FileAccess" ? 1 : 0;
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(output(), (std::vector<OutputRecord>{unlocated(OutputType::print, "first-released|true"),
                                                   unlocated(OutputType::print, "second-released|true")}));
}

// Each _get_vcs_name answers 16 lowercase hex digits, that is 8 bytes of editor entropy. Two calls
// must differ.
TEST_F(Services, EntropyComesFromTheEditorHexEncoded)
{
    const Value first = call("_get_vcs_name");
    const Value second = call("_get_vcs_name");
    ASSERT_TRUE(first.is<host::String>());
    EXPECT_TRUE(std::regex_match(first.as<host::String>().utf8(), std::regex("[0-9a-f]{16}")))
        << first.as<host::String>().utf8();
    EXPECT_NE(first, second);
    EXPECT_TRUE(output().empty());
}

TEST_F(Services, CertificatesComeFromTheEditorsBundle)
{
    const Value certificates = call("_get_current_branch_name");
    ASSERT_TRUE(certificates.is<host::String>());
    EXPECT_NE(certificates.as<host::String>().utf8().find("-----BEGIN CERTIFICATE-----"), std::string::npos);
}

TEST_F(Services, ProjectPathsAreMadeAbsolute)
{
    call("_create_branch", {Value::text("res://.kelvo/file.crt")});
    EXPECT_EQ(output(), std::vector<OutputRecord>{unlocated(
                            OutputType::print, (session_.editor().project_dir() / ".kelvo/file.crt").string())});
}

// The first removal deletes the file and prints the editor's answer, 0. Removing it again prints
// removed| followed by some nonzero answer, which is not pinned.
TEST_F(Services, FilesAreRemovedWithTheEditorsAnswer)
{
    const std::filesystem::path file = folder() / "doomed.txt";
    write_file(file, "x");
    call("_remove_branch", {Value::text(file.string())});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(output(), std::vector<OutputRecord>{unlocated(OutputType::print, "removed|0")});

    call("_remove_branch", {Value::text(file.string())});
    const std::vector<OutputRecord> again = output();
    ASSERT_EQ(again.size(), 1U);
    EXPECT_NE(again[0].text, "removed|0");
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(again[0].text.rfind("removed|", 0), 0U);
}

TEST_F(Services, StringsAndValuesConvertAsTheEditorKeepsThem)
{
    // One text per result index, each commented with the call the probe made. The lengths 3 and 9
    // fit ü€𝄞: 3 code points of 2, 3 and 4 UTF-8 bytes, and c3bc is the two bytes of ü.
    const std::vector<std::string> expected = {
        "padded",                  // strip_edges()
        "padded \n ",              // strip_edges(true, false)
        "  \t padded",             // strip_edges(false, true)
        "-9223372036854775808",    // num_int64 of the smallest integer
        "ff",                      // num_int64 in base 16
        "FF",                      // capitalized
        "ü€𝄞x",                    // concatenation
        "3",                       // length in code points
        "9",                       // length in UTF-8 bytes
        "c3bc",                    // to_utf8_buffer, hex_encode
        "abc",                     // utf8 with a length
        "00abff",                  // hex_encode of bytes
        "empty-ok",                // is_empty
        "abç",                     // +=
        "v,-5,true,1",             // variants of each kind, back
        "näme",                    // StringName from UTF-32 and back
        "affixes-ok",              // begins_with, ends_with
        "x,xy",                    // a copy is a value of its own
        "typed",                   // typed arrays keep their type
        "1,6",                     // dictionary assignment by key
    };
    const Value results = call("_get_branch_list");
    ASSERT_TRUE(results.is<host::Array>());
    const host::Array &array = results.as<host::Array>();
    // Sizes must match before indexing, or the loop would read past the array.
    ASSERT_EQ(array.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The index in the message names the failing case in the list above.
        EXPECT_EQ(array[i], Value::text(expected[i])) << "case " << i;
    }
    EXPECT_TRUE(output().empty());
}

// The failed check reports its condition with a location and leaves before printing. The accepted
// path prints staged|good and reports nothing.
TEST_F(Services, AConditionCheckReportsAndLeaves)
{
    call("_stage_file", {Value::text("bad")});
    EXPECT_EQ(output(), std::vector<OutputRecord>{located(OutputType::error,
                                                          "Condition \"p_file_path == \"bad\"\" is true.",
                                                          "_stage_file", 50)});
    call("_stage_file", {Value::text("good")});
    EXPECT_EQ(output(), std::vector<OutputRecord>{unlocated(OutputType::print, "staged|good")});
}

// Two located reports from _commit, an error then a warning, followed by two reports without a
// location. All keep the order in which they were issued.
TEST_F(Services, ReportsKeepTheirKindTextAndLocation)
{
    call("_commit", {Value::text("an error of the caller's")});
    EXPECT_EQ(output(), (std::vector<OutputRecord>{
                            located(OutputType::error, "an error of the caller's", "_commit", 60),
                            located(OutputType::warning, "a warning", "_commit", 61),
                            unlocated(OutputType::warning, "warning 1"),
                            unlocated(OutputType::error, "error -2 true"),
                        }));
}

// The same probe, with an editor that offers no OS singleton.
class ServicesWithoutOS : public Services {
protected:
    static host::EditorOptions options()
    {
        host::EditorOptions without_os;
        without_os.os_singleton = false;
        return without_os;
    }
    ServicesWithoutOS() : Services(options()) {}
};

// _get_vcs_name answers an empty String and reports the null singleton once, as a parameter check.
TEST_F(ServicesWithoutOS, AMissingSingletonIsReportedWithTheParameter)
{
    EXPECT_EQ(call("_get_vcs_name"), Value::text(""));
    EXPECT_EQ(output(), std::vector<OutputRecord>{located(OutputType::error,
                                                          "Parameter \"OS::get_singleton()\" is null.",
                                                          "_get_vcs_name", 20)});
}

// The editor answers one byte short of each request, so the probe's check against 8 bytes fails.
class ServicesWithShortEntropy : public Services {
protected:
    static host::EditorOptions options()
    {
        host::EditorOptions short_entropy;
        short_entropy.entropy_size_delta = -1;
        return short_entropy;
    }
    ServicesWithShortEntropy() : Services(options()) {}
};

// The short answer gives an empty String and one located report with the condition text.
TEST_F(ServicesWithShortEntropy, AShortAnswerIsReportedWithTheCondition)
{
    EXPECT_EQ(call("_get_vcs_name"), Value::text(""));
    EXPECT_EQ(output(), std::vector<OutputRecord>{located(OutputType::error,
                                                          "Condition \"rnd.size() != 8\" is true. Returning: String()",
                                                          "_get_vcs_name", 22)});
}

} // namespace
} // namespace kelvo::bindings_test
