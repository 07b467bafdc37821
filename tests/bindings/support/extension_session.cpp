/*
 * Builds one test's editor with the extension loaded, and filters the editor's output records by
 * type in their order: take_prints keeps the texts of print records, and of_type keeps whole
 * records of any one type.
 */
#include "extension_session.hpp"

#include <utility>

namespace kelvo::bindings_test {

host::EditorOptions with_project(host::EditorOptions p_options, const std::filesystem::path &p_folder)
{
    p_options.project_dir = p_folder;
    return p_options;
}

// Relies on declaration order: project_ is made before editor_ reads its path, and editor_ exists
// before library_ is loaded through it.
ExtensionSession::ExtensionSession(host::EditorOptions p_options, std::string_view p_entry)
    : editor_(with_project(std::move(p_options), project_.path())),
      library_(editor_.load_library(test_extension_path, p_entry))
{
}

std::vector<std::string> ExtensionSession::take_prints()
{
    std::vector<std::string> texts;
    for (const host::OutputRecord &record : editor_.take_output()) {
        if (record.type == host::OutputType::print) {
            texts.push_back(record.text);
        }
    }
    return texts;
}

std::vector<host::OutputRecord> of_type(const std::vector<host::OutputRecord> &p_records, host::OutputType p_type)
{
    std::vector<host::OutputRecord> matching;
    for (const host::OutputRecord &record : p_records) {
        if (record.type == p_type) {
            matching.push_back(record);
        }
    }
    return matching;
}

} // namespace kelvo::bindings_test
