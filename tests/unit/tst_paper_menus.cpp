// The papers' menu paths: every "A > B > C" in README.md and the man pages
// names items of the program's own menus, with their captions as the window
// shows them, in the language the path is written in (a path that starts at
// a Japanese menu title is read in the Japanese menus). The menus are taken
// from the main window's menu bar in each language, not from a list here.
#include "TestSupport.h"

#include "shell/Captions.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QtTest>

using namespace vx;
using vxtest::Program;

namespace {

// One menu: its items' shown captions (mnemonic marker gone, blanks trimmed)
// and their submenus.
struct MenuNode {
    QString caption;
    QList<MenuNode> items;
};

QString shown(QString text)
{
    // "&&" shows one "&"; a single "&" marks the mnemonic and shows nothing.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

QList<MenuNode> itemsOf(const QList<QAction*>& actions)
{
    QList<MenuNode> nodes;
    for (QAction* a : actions) {
        if (a->isSeparator() || shown(a->text()).isEmpty()) continue;
        MenuNode n{shown(a->text()), {}};
        if (a->menu()) n.items = itemsOf(a->menu()->actions());
        nodes.append(n);
    }
    return nodes;
}

// Where a caption stands at `at` in `text`: its length, 0 if not there. The
// caption is taken whole, with the " ..." of an item that opens a dialog, as
// the menu shows it, and must end where a word does.
int captionAt(const QString& text, int at, const QString& caption)
{
    const QStringList forms{caption};
    int best = 0;
    for (const QString& form : forms) {
        if (text.mid(at, form.size()) != form) continue;
        const int end = at + int(form.size());
        if (end < text.size() && text.at(end).isLetterOrNumber()) continue;
        best = std::max(best, int(form.size()));
    }
    return best;
}

// A path found in a paper, as written, and what is wrong with it (empty: it
// is a path of the menus).
struct Found {
    QString path;
    QString wrong;
};

const QString kArrow = QStringLiteral(" > ");

// The words at `at` that look like a caption, for a message about one that
// is not there: up to the sentence's punctuation, and after the first word
// only those that start with a capital, a digit or a letter of no case.
QString wordsAt(const QString& text, int at)
{
    static const QRegularExpression stop(QStringLiteral("[.,;:\"]| \\(| >|$"));
    QString rest = text.mid(at, std::max(0, int(text.indexOf(stop, at)) - at));
    if (rest.contains(QLatin1Char(')')) && !rest.contains(QLatin1Char('('))) rest.truncate(rest.indexOf(QLatin1Char(')')));
    QStringList words;
    for (const QString& w : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!words.isEmpty() && w.at(0).isLower()) break;
        words.append(w);
    }
    return words.join(QLatin1Char(' '));
}

// Follows the path that starts at `start` (its first menu title) through the
// menus of one language.
Found follow(const QString& text, int start, const QList<MenuNode>& bar)
{
    const QList<MenuNode>* level = &bar;
    int at = start;
    QString walked;
    for (bool first = true;; first = false) {
        const MenuNode* match = nullptr;
        int length = 0;
        for (const MenuNode& n : *level) {
            const int l = captionAt(text, at, n.caption);
            if (l > length) length = l, match = &n;
        }
        if (!match) {
            QStringList here;
            for (const MenuNode& n : *level) here.append(QLatin1Char('"') + n.caption + QLatin1Char('"'));
            const QString rest = wordsAt(text, at);
            return {walked + rest, QStringLiteral("\"%1\" is no %2 there; there are %3")
                                       .arg(rest, first ? QStringLiteral("menu") : QStringLiteral("item"), here.join(", "))};
        }
        walked += text.mid(at, length);
        at += length;
        if (text.mid(at, kArrow.size()) != kArrow) return {walked, {}};
        if (match->items.isEmpty())
            return {walked + kArrow, QStringLiteral("\"%1\" opens no submenu").arg(match->caption)};
        walked += kArrow;
        at += int(kArrow.size());
        level = &match->items;
    }
}

// The menu paths of one paper's running text: each " > " that no path went
// through starts one at the words before it, which must be a menu title of
// one language or the other.
QList<Found> pathsIn(const QString& text, const QList<MenuNode>& english, const QList<MenuNode>& japanese)
{
    // Where a title of the bar ends at `arrow`, after no letter: its start, else -1.
    auto titleBefore = [&](const QList<MenuNode>& bar, int arrow) {
        int start = -1;
        for (const MenuNode& n : bar) {
            const int s = arrow - int(n.caption.size());
            if (s >= 0 && text.mid(s, n.caption.size()) == n.caption && (s == 0 || !text.at(s - 1).isLetterOrNumber()) &&
                (start < 0 || s < start))
                start = s;
        }
        return start;
    };
    QList<Found> found;
    int from = 0;
    for (int arrow = int(text.indexOf(kArrow)); arrow >= 0; arrow = int(text.indexOf(kArrow, from))) {
        const QList<MenuNode>* bar = &english;
        int start = titleBefore(english, arrow);
        if (start < 0 && (start = titleBefore(japanese, arrow)) >= 0) bar = &japanese;
        if (start < 0) {  // no title: the words around the arrow, for the message
            start = arrow;
            while (start > 0 && !text.at(start - 1).isSpace() && !QStringLiteral("(\"'").contains(text.at(start - 1)))
                --start;
            const QString word = text.mid(start, arrow - start);
            QStringList titles;
            for (const MenuNode& n : english + japanese) titles.append(QLatin1Char('"') + n.caption + QLatin1Char('"'));
            found.append({word + kArrow + wordsAt(text, arrow + int(kArrow.size())),
                          QStringLiteral("\"%1\" is no menu; there are %2").arg(word, titles.join(", "))});
            from = arrow + int(kArrow.size());
            continue;
        }
        Found f = follow(text, start, *bar);
        found.append(f);
        from = std::max(arrow + int(kArrow.size()), start + int(f.path.size()));
    }
    return found;
}

// A paper's running text on one line: README without its code (fenced
// blocks and code spans), a man page without its requests and escapes.
QString runningText(const QString& file, const QString& source)
{
    QStringList kept;
    if (file.endsWith(QStringLiteral(".md"))) {
        bool fenced = false;
        for (const QString& line : source.split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QStringLiteral("```"))) {
                fenced = !fenced;
                continue;
            }
            if (!fenced) kept.append(line);
        }
        static const QRegularExpression code(QStringLiteral("`[^`]*`"));
        static const QRegularExpression bold(QStringLiteral("\\*\\*"));
        return kept.join(QLatin1Char(' ')).remove(code).remove(bold);
    }
    static const QRegularExpression request(QStringLiteral("^\\.(B|I|BR|RB|IR|RI|BI|IB)\\s+(.*)$"));
    static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('.'))) {
            const auto m = request.match(line);
            if (m.hasMatch()) kept.append(m.captured(2).remove(QLatin1Char('"')));
            continue;
        }
        kept.append(line);
    }
    QString text = kept.join(QLatin1Char(' '));
    text.remove(font);
    text.replace(QStringLiteral("\\(lq"), QStringLiteral("\"")).replace(QStringLiteral("\\(rq"), QStringLiteral("\""));
    text.replace(QStringLiteral("\\-"), QStringLiteral("-")).remove(QStringLiteral("\\&"));
    return text;
}

QStringList papers()
{
    const QDir source(QStringLiteral(VELNORIX_SOURCE_DIR));
    QStringList files{source.filePath(QStringLiteral("README.md"))};
    for (const QString& man : QDir(source.filePath(QStringLiteral("packaging/man"))).entryList({QStringLiteral("*.1")}))
        files.append(source.filePath(QStringLiteral("packaging/man/") + man));
    return files;
}

}  // namespace

class TestPaperMenus : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> program;
    QList<MenuNode> english, japanese;

private slots:
    void initTestCase()
    {
        program = std::make_unique<Program>();
        QVERIFY(program->loaded());
        MnuViewEnglish_Click();
        english = itemsOf(Main().menuBar()->actions());
        MnuViewJapanese_Click();
        japanese = itemsOf(Main().menuBar()->actions());
        MnuViewEnglish_Click();
        QVERIFY(!english.isEmpty() && !japanese.isEmpty());
        QVERIFY(english.first().caption != japanese.first().caption);
    }
    void cleanupTestCase() { program.reset(); }

    // The check itself, on sentences such as the papers hold: a path of the
    // menus passes, one through a caption or a menu that is not there fails.
    void check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("right");
        QTest::newRow("item") << "until View > Open Interface port. Either" << "View > Open Interface port" << true;
        QTest::newRow("old caption") << "until View > Open Signal. Either" << "View > Open Signal" << false;
        QTest::newRow("not in that menu") << "so File > Receive Data shows" << "File > Receive Data" << false;
        QTest::newRow("submenu") << "so File > Print assist > Receive Data shows" << "File > Print assist > Receive Data"
                                 << true;
        QTest::newRow("dialog's dots left out") << "chosen in Set > Interface; for" << "Set > Interface" << false;
        QTest::newRow("dialog's dots") << "chosen in Set > Interface ...; for" << "Set > Interface ..." << true;
        QTest::newRow("item is no submenu") << "(View > Japanese > English)" << "View > Japanese > " << false;
        QTest::newRow("no such menu") << "as Window > Japanese does" << "Window > Japanese" << false;
        QTest::newRow("a word's start only") << "(File > Exi)" << "File > Exi" << false;
        QTest::newRow("japanese") << "in Japanese 表示(V) > English (each" << "表示(V) > English" << true;
        QTest::newRow("japanese, english item") << "in Japanese 表示(V) > Japanese (each" << "表示(V) > Japanese" << false;
        QTest::newRow("english, japanese item") << "View > 日本語表示(J) here" << "View > 日本語表示(J)" << false;
    }
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(bool, right);
        const QList<Found> found = pathsIn(text, english, japanese);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().path, path);
        QVERIFY2(found.first().wrong.isEmpty() == right, qPrintable(found.first().wrong));
    }

    // Every path in every paper.
    void paperPaths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("wrong");
        for (const QString& file : papers()) {
            QFile f(file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
            const QList<Found> found = pathsIn(runningText(file, QString::fromUtf8(f.readAll())), english, japanese);
            const QString name = QFileInfo(file).fileName();
            for (const Found& p : found) QTest::addRow("%s: %s", qPrintable(name), qPrintable(p.path)) << file << p.path << p.wrong;
        }
    }
    void paperPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, wrong);
        QVERIFY2(wrong.isEmpty(), qPrintable(path + QStringLiteral(": ") + wrong));
    }

    // The papers do speak of the menus: README and velnorix(1) hold paths in
    // both languages (a reading that finds none would pass everything).
    void papersHavePaths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("README.md") << QStringLiteral("README.md");
        QTest::newRow("velnorix.1") << QStringLiteral("packaging/man/velnorix.1");
    }
    void papersHavePaths()
    {
        QFETCH(QString, file);
        QFile f(QDir(QStringLiteral(VELNORIX_SOURCE_DIR)).filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<Found> found = pathsIn(runningText(file, QString::fromUtf8(f.readAll())), english, japanese);
        const QString japaneseTitle = QStringLiteral("表示(V)");
        QVERIFY2(found.size() >= 3, qPrintable(QString::number(found.size())));
        QVERIFY(std::any_of(found.begin(), found.end(), [&](const Found& p) { return p.path.startsWith(japaneseTitle); }));
    }
};

QTEST_MAIN(TestPaperMenus)
#include "tst_paper_menus.moc"
