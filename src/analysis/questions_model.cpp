/*
 * Presents an ItemAnalysis as a Qt table: one row per question, then a Total row, across twelve
 * columns, and no rows until the analysis has enough complete copies. Every displayed value comes
 * from cell(), which splits between the test row and question rows, so the grid and the
 * tab-separated copy from questions_text show the same text. row_flags supplies the tint for a
 * custom role. set_analysis replaces the whole analysis inside a model reset.
 */
#include "questions_model.h"

#include "util/numbers.h"

namespace {

// Long headings on two lines in the grid, on one in the copy.
const QString kHeaders[] = {QStringLiteral("Question"),
                            QStringLiteral("Maximum"),
                            QStringLiteral("Copies"),
                            QStringLiteral("Moyenne"),
                            QStringLiteral("Écart-type\n(n−1)"),
                            QStringLiteral("Facilité"),
                            QStringLiteral("Discrimination"),
                            QStringLiteral("Efficacité\ndiscriminante"),
                            QStringLiteral("Haut − bas\n27 %"),
                            QStringLiteral("α de\nCronbach"),
                            QStringLiteral("Erreur type\nde mesure"),
                            QStringLiteral("Remarque")};
constexpr int kColumns = int(std::size(kHeaders));
// Must stay the index of the deviation heading in kHeaders, since headerData attaches the n − 1
// tooltip by this number.
constexpr int kDeviationColumn = 4;
// This page estimates how the questions work beyond this class (α, discrimination): a sample's
// deviation. The Moyennes and Correcteurs pages describe the class itself.
const QString kDeviationTip = QStringLiteral(
    "Écart-type des copies complètes, la somme des carrés des écarts étant divisée par n − 1 (n copies) : "
    "c'est celui de l'échantillon, sur lequel reposent l'α de Cronbach, la discrimination et l'erreur type "
    "de mesure. Les pages Moyennes et Correcteurs décrivent la classe elle-même et divisent par n : leur "
    "écart-type est un peu plus petit.");

// For example, five questions give six rows, row 5 being Total; an unanalysed result has empty
// items, so returning 0 keeps items[row] from being reached.
int row_count(const ItemAnalysis& a) { return a.analysed() ? int(a.questions.size()) + 1 : 0; }

bool is_test_row(const ItemAnalysis& a, int row) { return row == int(a.questions.size()); }

Flags row_flags(const ItemAnalysis& a, int row)
{
    return is_test_row(a, row) ? test_flags(a.test) : item_flags(a.items[row]);
}

QString number(double value) { return general_text(float(value)); }

// The Total row leaves the per-question columns 6 to 8 empty, and question rows leave 9 and 10,
// which only belong to the whole test.
QString test_cell(const ItemAnalysis& a, int column)
{
    const TestStats& t = a.test;
    switch (column) {
    case 0: return QStringLiteral("Total");
    case 1: return number(t.maximum);
    case 2: return QString::number(a.complete);
    case 3: return two_decimals(t.mean);
    case 4: return two_decimals(t.deviation);
    case 5: return two_decimals(t.facility);
    case 9: return two_decimals(t.alpha);
    case 10: return two_decimals(t.sem);
    case 11: return test_flags(t).texts.join(QStringLiteral(", "));
    default: return {};
    }
}

QString question_cell(const ItemAnalysis& a, int row, int column)
{
    const ItemStats& s = a.items[row];
    switch (column) {
    case 0: return a.questions[row].name;
    case 1: return number(a.questions[row].maximum);
    case 2: return QString::number(a.complete);
    case 3: return two_decimals(s.mean);
    case 4: return two_decimals(s.deviation);
    case 5: return two_decimals(s.facility);
    case 6: return two_decimals(s.discrimination);
    case 7: return two_decimals(s.efficiency);
    case 8: return two_decimals(s.upper_lower);
    case 11: return item_flags(s).texts.join(QStringLiteral(", "));
    default: return {};
    }
}

QString cell(const ItemAnalysis& a, int row, int column)
{
    return is_test_row(a, row) ? test_cell(a, column) : question_cell(a, row, column);
}

} // namespace

void QuestionsModel::set_analysis(ItemAnalysis analysis)
{
    // Views must see a reset around the move, because the row count can change with the new
    // analysis.
    beginResetModel();
    analysis_ = std::move(analysis);
    endResetModel();
}

int QuestionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : row_count(analysis_); }

int QuestionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant QuestionsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(analysis_, index.row(), index.column());
    case Qt::TextAlignmentRole:
        // The name and remark columns hold text and are left-aligned; every number is
        // right-aligned.
        return index.column() == 0 || index.column() == kColumns - 1 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                     : int(Qt::AlignRight | Qt::AlignVCenter);
    case TintRole:
        return int(row_flags(analysis_, index.row()).tint);
    default:
        return {};
    }
}

QVariant QuestionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The tooltip test comes first because the display-role filter below would otherwise pass this
    // request to the base class.
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == kDeviationColumn)
        return kDeviationTip;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return kHeaders[section];
}

QString questions_text(const ItemAnalysis& analysis)
{
    // Line breaks in the headings become spaces, so each heading stays on one line of the copy.
    QStringList lines{QStringList(std::begin(kHeaders), std::end(kHeaders)).join(u'\t').replace(u'\n', u' ')};
    for (int row = 0; row < row_count(analysis); ++row) {
        QStringList cells;
        for (int column = 0; column < kColumns; ++column)
            cells << cell(analysis, row, column);
        lines << cells.join(u'\t');
    }
    // CR LF between lines, as in the gradebook copy.
    return lines.join(QStringLiteral("\r\n"));
}
