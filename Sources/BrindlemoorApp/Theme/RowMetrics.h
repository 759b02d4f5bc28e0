#pragma once
// The sizes of the application's painted list rows in one table that the views name: each list's
// row heights, the paddings and gaps its rows keep and the sizes of what they draw.

namespace brindlemoor::RowMetrics {

// The horizontal inset of a row's texts and the space between its lines.
inline constexpr int inset = 10;
inline constexpr int lineSpacing = 3;

// A commit of the history: the graph, the avatar, the author over the subject, the date at the end.
struct HistoryRow {
    int commitHeight = 46;
    int compactCommitHeight = 38;
    // a month's header in the history table
    int headerHeight = 24;
    // the row that loads the next page
    int loadMoreHeight = 40;
    // what the rows' delegate asks for a month's header where a view sizes rows by their hints; the
    // history table sets its own
    int hintedHeaderHeight = 26;
    double graphLeft = 2;
    // the graph's room where the graph is hidden
    double hiddenGraphWidth = 6;
    double avatarSide = 26;
    double authorTop = 6;
    double authorMaxWidth = 155;
};
inline constexpr HistoryRow history;

// A line of the blame: the gutter's commit id, author and date, then the code.
struct BlameRow {
    int rowHeight = 19;
    // above the first line and below the last
    int verticalPadding = 4;
    // the heat strip at the row's left end, then the gutter
    int heatStripWidth = 4;
    int gutterWidth = 250;
    // the narrowest a row is laid out, so a short file still scrolls to the gutter's full width
    int minimumRowWidth = 1200;
    int gutterPadding = 8;
    int gutterIdWidth = 58;
    int gutterSpacing = 8;
    int codeLeftPadding = 10;
    int codeRightPadding = 24;
};
inline constexpr BlameRow blame;

// A command of the palette: the symbol in its frame, the title over the subtitle, the shortcut.
struct PaletteRow {
    // around the list, inside its frame
    int listPadding = 8;
    int gap = 2;
    int horizontalPadding = 12;
    int verticalPadding = 7;
    int symbolFrame = 18;
    int symbolSize = 15;
    int spacing = 10;
};
inline constexpr PaletteRow palette;

// The hooks list's rows.
struct HookRows {
    int sectionHeaderHeight = 25;
    int hookHeight = 44;
    int emptyStateHeight = 112;
    int sampleGroupHeight = 32;
};
inline constexpr HookRows hooks;

// The rows of a comparison: its commits under their side's header, and its files.
struct CompareRow {
    int commitHeight = 24;
    int headerHeight = 28;
    int fileHeight = 26;
    // a renamed file shows where it came from on a second line
    int renamedFileHeight = 38;
};
inline constexpr CompareRow compare;

// A stash: its header over its message's lines.
struct StashRow {
    double horizontalPadding = 5 + 10; // the row's inset and the content's
    double verticalPadding = 1 + 6;
    double headerHeight = 18;
    double lineGap = 4;
};
inline constexpr StashRow stash;

// A reflog entry: its selector, action and date over its description.
struct ReflogRow {
    // above and below the entry, half each
    int verticalPadding = 6;
};
inline constexpr ReflogRow reflog;

// A commit of a file's history: the status badge and the subject over the author and a note.
struct FileHistoryRow {
    int verticalPadding = 3;
    int badgeSide = 15;
};
inline constexpr FileHistoryRow fileHistory;

// The sidebar's rows; a worktree shows its path under its name.
struct SidebarRow {
    int rowHeight = 25;
    int worktreeHeight = 38;
};
inline constexpr SidebarRow sidebar;

// A pull request of the list: its number, the title over the author and branches, the checks' badge over
// the update time.
struct PullRequestListRow {
    int numberWidth = 48;
    // between the columns
    int spacing = 10;
    int verticalPadding = 3;
    // the cell's own room around the row's content, as an inset list gives it
    int cellPadding = 4;
    int badgeSize = 12;
    // the load-more row holds its button or spinner with 6 above and below
    int loadMoreHeight = 36;
};
inline constexpr PullRequestListRow pullRequest;

// A changed file of a pull request: the status letter, the path and the counts at the end.
struct PullRequestFileRow {
    int verticalPadding = 5;
    int letterWidth = 16;
    int spacing = 8;
};
inline constexpr PullRequestFileRow pullRequestFiles;

// A step of an interactive rebase's plan: the grip, the action picker, the commit.
struct RebaseRow {
    int rowHeight = 30;
    int pickerWidth = 92;
};
inline constexpr RebaseRow rebase;

// A file of a commit's changeset in the inspector.
struct CommitFileRow {
    int rowHeight = 29;
};
inline constexpr CommitFileRow commitFiles;

// A file or folder of a commit's tree in the inspector.
struct CommitTreeRow {
    int rowHeight = 28;
};
inline constexpr CommitTreeRow commitTree;

// A repository of the home screen's list: its name over its path, the summary and the open chevron.
struct HomeRow {
    int rowHeight = 51;
};
inline constexpr HomeRow home;

// A change of the working copy: the status column's badges, then its path.
struct WorkingCopyRow {
    int badgeSide = 17;
    int statusColumnWidth = 74;
};
inline constexpr WorkingCopyRow workingCopy;

} // namespace brindlemoor::RowMetrics
