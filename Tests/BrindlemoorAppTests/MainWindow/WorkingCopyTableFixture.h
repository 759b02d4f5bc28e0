#pragma once
// A working-copy table on a repository of the test's own: the state started on the harness, the
// repository shown with the working copy's section, and the table on screen.

#include "MainWindow/WorkingCopyTable.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QCoreApplication>
#include <QSize>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brindlemoor::test {

class WorkingCopyTableFixture : public RepositoryStateFixture {
protected:
    void SetUp() override
    {
        state = harness.started();
        harness.confirmer->answers.clear();
    }
    // `prepare` sees the table before it is shown.
    void openTable(QSize size, const std::function<void(WorkingCopyTable &)> &prepare = {})
    {
        showRepository(*state, repository.path());
        state->activeSection = WorkspaceSection::of(WorkspaceSection::Kind::workingCopy);
        refresh();
        table = std::make_unique<WorkingCopyTable>(*state, harness.confirmer);
        if (prepare)
            prepare(*table);
        table->resize(size);
        table->show();
        settle();
    }
    void refresh()
    {
        ASSERT_TRUE(refreshes(*state));
        settle();
    }
    // Lets the table's observer render what the state published.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    [[nodiscard]] int row(const QString &path) const { return table->model()->rowOfPath(path).value_or(-1); }

    std::unique_ptr<WorkingCopyTable> table;
};

} // namespace brindlemoor::test
