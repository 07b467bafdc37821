// At unload, the terminator frees mbed TLS's global mutexes before the
// binding library unregisters GitPlugin.
//
// The free hook's observable effect is pthread_mutex_destroy on each heap
// mutex. This test program defines that function itself and exports it, so the
// plugin's call (an undefined symbol of the plugin, bound through the global
// lookup scope, where the program comes first) reaches this definition, which
// notes how far the editor's journal had come at that moment and then destroys
// the mutex with the C library's own function.
#include "plugin_session.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> watching{false};
std::mutex notes_lock;
std::vector<std::vector<kelvo::host::JournalEvent>> journal_at_destroy;

using DestroyFunction = int (*)(pthread_mutex_t *);

DestroyFunction c_library_destroy()
{
    static const DestroyFunction real = reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
    return real;
}

} // namespace

extern "C" int pthread_mutex_destroy(pthread_mutex_t *mutex)
{
    if (watching.load()) {
        watching = false; // the journal's own locking must not be noted
        std::vector<kelvo::host::JournalEvent> journal = kelvo::host::Editor::current().journal();
        {
            const std::lock_guard<std::mutex> guard(notes_lock);
            journal_at_destroy.push_back(std::move(journal));
        }
        watching = true;
    }
    return c_library_destroy()(mutex);
}

namespace {

using kelvo::host::JournalKind;
using kelvo::test::PluginSession;

TEST(PluginTeardown, FreesTheGlobalMutexesBeforeGitPluginIsUnregistered)
{
    ASSERT_NE(c_library_destroy(), nullptr);
    PluginSession session(kelvo::test::SessionOptions{.editor = {}, .create_plugin = false});
    session.editor().clear_journal();
    journal_at_destroy.clear();

    watching = true;
    session.unload();
    watching = false;

    const std::vector<kelvo::host::JournalEvent> journal = session.editor().journal();
    ASSERT_EQ(journal.size(), 2U);
    EXPECT_EQ(journal[0].kind, JournalKind::deinitialize);
    EXPECT_EQ(journal[0].level, 3);
    EXPECT_EQ(journal[1].kind, JournalKind::unregister_class);
    EXPECT_EQ(journal[1].class_name, "GitPlugin");

    // Every mutex destroyed while the editor was deinitializing level 3 and
    // GitPlugin was still registered; one per global mutex of mbed TLS.
    std::size_t during_terminator = 0;
    for (const std::vector<kelvo::host::JournalEvent> &seen : journal_at_destroy) {
        if (seen.size() == 1 && seen[0].kind == JournalKind::deinitialize) {
            ++during_terminator;
        }
    }
    EXPECT_EQ(during_terminator, 4U);
}

// The lower levels never reach the terminator's teardown.
TEST(PluginTeardown, LevelsBelowTheEditorLevelFreeNoMutex)
{
    PluginSession session(kelvo::test::SessionOptions{.editor = {}, .create_plugin = false});
    const KXInitialization record = session.library().initialization();
    journal_at_destroy.clear();

    watching = true;
    for (const KXInitializationLevel level : {KX_INITIALIZATION_SCENE, KX_INITIALIZATION_SERVERS, KX_INITIALIZATION_CORE}) {
        record.deinitialize(record.userdata, level);
    }
    watching = false;

    EXPECT_TRUE(journal_at_destroy.empty());
}

} // namespace
