#pragma once
// The hooks section of one window: the inventory of the active hooks folder, the selected hook and
// its text, and the writes the hooks screen asks for (the executable bit, saving, creating,
// activating a sample, deleting), each followed by a new inventory.

#include "State/AppStateTypes.h"
#include "Support/TaskHandle.h"
#include "Support/Tracked.h"

#include "Safety/GitHookModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brindlemoor {

class AppState;
class GitRepositoryService;

enum class HooksKey : int {
    hooksSnapshot,
    selectedHook,
    selectedHookContent,
    selectedHookError,
    isEditingHook,
    hooksLoadGeneration,
    hookContentGeneration,
};

class HooksState final : public TrackedObject {
    Q_OBJECT
public:
    // A hook's text is read up to this many bytes; the content says when there was more.
    static constexpr qint64 hookContentLimitBytes = 524'288;

    explicit HooksState(AppState &app);
    ~HooksState() override;

    Tracked<std::optional<GitHooksSnapshot>> hooksSnapshot{this, HooksKey::hooksSnapshot};
    Tracked<std::optional<GitHookEntry>> selectedHook{this, HooksKey::selectedHook};
    Tracked<std::optional<GitHookContent>> selectedHookContent{this, HooksKey::selectedHookContent};
    Tracked<std::optional<QString>> selectedHookError{this, HooksKey::selectedHookError};
    // Set by the hooks screen while its editor holds the selected hook; a reload then keeps the
    // selection and the editor's text.
    Tracked<bool> isEditingHook{this, HooksKey::isEditingHook, false};
    Tracked<quint64> hooksLoadGeneration{this, HooksKey::hooksLoadGeneration, 0};
    Tracked<quint64> hookContentGeneration{this, HooksKey::hookContentGeneration, 0};

    // Reads the inventory again and keeps the selection, or selects the hook at `selectingPath`, or
    // the first hook; its text is loaded while the hooks section is shown. A newer reload cancels
    // this one. `done` runs when it has ended, also when it published nothing.
    void refreshHooks(const std::optional<QString> &selectingPath = std::nullopt, std::function<void()> done = {});
    // The user's choice, or no hook; a text still loading for another hook is dropped.
    void selectHook(const std::optional<GitHookEntry> &hook, std::function<void()> done = {});

    // The writes: without an open repository each does nothing (the save answers "No active
    // repository.", the creation false). A failure goes to the last error and nothing is reloaded.
    void setHookExecutable(const GitHookEntry &hook, bool executable, std::function<void()> done = {});
    void saveHookContent(const GitHookEntry &hook, const QString &content,
                         const std::optional<QString> &expectedPreviousContent,
                         std::function<void(const HookSaveOutcome &)> done = {});
    void createHook(const QString &name, const std::optional<QString> &content, bool makeExecutable,
                    std::function<void(bool created)> done = {});
    void activateSampleHook(const GitHookEntry &hook, std::function<void()> done = {});
    void deleteHook(const GitHookEntry &hook, std::function<void()> done = {});

    // For the open of another repository: nothing selected, no inventory, no edit.
    void resetForNewRepository();

private:
    void loadHookContent(const GitHookEntry &hook, const std::optional<QString> &activeHooksDir,
                         const std::shared_ptr<GitRepositoryService> &service, std::function<void()> done);
    // Picks the selection out of a new inventory; `done` after the text load it may start.
    void settleSelection(const std::optional<QString> &selectingPath,
                         const std::shared_ptr<GitRepositoryService> &service, std::function<void()> done);
    // One write on the open service, its success texts and the reload that follows it.
    struct Write;
    void runWrite(Write write);
    [[nodiscard]] bool isHooksSectionShown() const;

    AppState &m_app;
    TaskHandle m_inventoryTask;
    TaskHandle m_contentTask;
};

} // namespace brindlemoor
