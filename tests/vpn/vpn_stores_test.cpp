// The local preference stores and the location tables, against real preference files.

#include "app/vpn/country.h"
#include "app/vpn/preferences_exception.h"
#include "app/vpn/preferences_file.h"
#include "app/vpn/recents_store.h"
#include "app/vpn/settings_store.h"
#include "vpn/file_modes_enforced.h"
#include "vpn/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace orvo::vpn;
using namespace orvo::vpn::test;
using namespace Qt::StringLiterals;

// Each test points user-scope native QSettings at a fresh temporary folder, so the stores read and
// write real files that no other test sees.
class VpnStoresTest : public QObject
{
    Q_OBJECT

private:
    // Replaced in init; destroying the previous one removes that test's files.
    std::unique_ptr<QTemporaryDir> home;

    // The path that a default QSettings uses, built from the names set in initTestCase under the
    // temporary path.
    QString settingsFile() const { return QSettings().fileName(); }

    // Drives a task to completion and rethrows any error it stored, so QVERIFY_THROWS_EXCEPTION
    // sees store failures as exceptions; a void task returns nothing.
    template<typename T> static T run(QCoro::Task<T> task)
    {
        auto outcome = start(std::move(task));
        if (!finish(outcome)) qFatal("task did not finish");
        if (outcome->error) std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<T>) return *outcome->value;
    }

    // Makes the preferences file unreadable and unwritable: a directory stands where it should be.
    void breakStore() const
    {
        // Removing the file and creating a directory at its path means the store can neither read
        // nor write there.
        const QString file = settingsFile();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
    }

    void writeFile(const QByteArray &content) const
    {
        const QString file = settingsFile();
        // Makes the parent folder first, because the file may not exist yet in a fresh temporary
        // home.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }

    // Returns an empty array when the file cannot be opened, so a missing .corrupt copy never
    // compares equal to non-empty content.
    static QByteArray readFile(const QString &name)
    {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // These names, together with the path set in init, determine settingsFile.
        QCoreApplication::setOrganizationName(u"orvo-test"_s);
        QCoreApplication::setApplicationName(u"vpn_stores"_s);
    }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        // Must run before any QSettings is created in the test, so that every default QSettings
        // resolves under the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home->path());
    }

    void autoConnectSurvivesARestart()
    {
        SettingsStore first;
        run(first.load());
        QVERIFY(first.loaded());
        // With no file yet, a load gives false.
        QCOMPARE(first.autoConnect(), false);

        // Sets the value in memory and writes it; the second store, standing for a restart, reads
        // true back from the file.
        run(first.setAutoConnect(true));
        QCOMPARE(first.autoConnect(), true);

        SettingsStore restarted;
        run(restarted.load());
        QCOMPARE(restarted.autoConnect(), true);

        // A later load keeps what is in memory and does not read the store again.
        QSettings().setValue(QString::fromLatin1(SettingsStore::kAutoConnectKey), false);
        // A second load on a store that has already loaded keeps true in memory, even though false
        // was just written to the file.
        run(restarted.load());
        QCOMPARE(restarted.autoConnect(), true);
    }

    void storedAutoConnectValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("autoConnect");
        // Only the literal true reads as true; an absent key, a word that is not a boolean and the
        // number 1 all give false.
        QTest::newRow("true") << "setting_auto_connect=true"_ba << true;
        QTest::newRow("false") << "setting_auto_connect=false"_ba << false;
        QTest::newRow("absent") << "other=true"_ba << false;
        QTest::newRow("not a boolean") << "setting_auto_connect=sometimes"_ba << false;
        QTest::newRow("a number") << "setting_auto_connect=1"_ba << false;
    }

    void storedAutoConnectValues()
    {
        QFETCH(QByteArray, line);
        const QString file = settingsFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The row's line is written under a [General] section header.
        out.write("[General]\n" + line + "\n");
        out.close();

        SettingsStore store;
        run(store.load());
        QTEST(store.autoConnect(), "autoConnect");
    }

    void storeFailuresReachTheCaller()
    {
        breakStore();

        SettingsStore settings;
        // The failed load throws and leaves the store not loaded.
        QVERIFY_THROWS_EXCEPTION(PreferencesException, run(settings.load()));
        QVERIFY(!settings.loaded());
        // The new value holds in memory even though it could not be written.
        QVERIFY_THROWS_EXCEPTION(PreferencesException, run(settings.setAutoConnect(true)));
        // The write throws, yet the in-memory value is already true.
        QCOMPARE(settings.autoConnect(), true);

        RecentsStore recents;
        // RecentsStore fails the same way, on load and on push.
        QVERIFY_THROWS_EXCEPTION(PreferencesException, run(recents.load()));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, run(recents.push(u"DE"_s)));
    }

    void aRefusedWriteFailsOnlyThatWrite_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        // Two ways of refusing writes: clearing the file's write bits, or the folder's.
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void aRefusedWriteFailsOnlyThatWrite()
    {
        QFETCH(bool, folderReadOnly);
        writeFile("[General]\nsetting_auto_connect=false\nrecent_country_codes=DE, GB\n");
        const QString file = settingsFile();
        const QString folder = QFileInfo(file).path();
        // The original permissions are saved so they can be restored after the block.
        const auto writable = QFile::permissions(folderReadOnly ? folder : file);
        // Clears every write bit and keeps the read bits.
        const auto readOnly = writable & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
        QVERIFY(QFile::setPermissions(folderReadOnly ? folder : file, readOnly));
        {
            // The block bounds the FileModesEnforced object to the part of the test run under
            // reduced permissions.
            FileModesEnforced enforced;
            SettingsStore settings;
            run(settings.load());
            QVERIFY_THROWS_EXCEPTION(PreferencesException, run(settings.setAutoConnect(true)));
            // The refused write still leaves true in this store's memory.
            QCOMPARE(settings.autoConnect(), true);

            // The file still reads fine, and reading it is not failed by the write that was refused.
            SettingsStore later;
            run(later.load());
            // A fresh store reads false from the file, so the refusal neither broke reading nor
            // changed the file.
            QCOMPARE(later.autoConnect(), false);
            RecentsStore recents;
            QCOMPARE(run(recents.load()), (QStringList{u"DE"_s, u"GB"_s}));
            // After the refused push, a new store still loads DE, GB, so the file was left
            // unchanged.
            QVERIFY_THROWS_EXCEPTION(PreferencesException, run(recents.push(u"JP"_s)));
            RecentsStore recentsLater;
            QCOMPARE(run(recentsLater.load()), (QStringList{u"DE"_s, u"GB"_s}));
        }
        // Restores the saved permissions so the file can be written again.
        QVERIFY(QFile::setPermissions(folderReadOnly ? folder : file, writable));

        // Once the file takes writes again, a refused value does not slip in behind the caller's back.
        SettingsStore writer;
        run(writer.load());
        // false, not the refused true: the value held in memory by the earlier store never reached
        // the file.
        QCOMPARE(writer.autoConnect(), false);
        RecentsStore recents;
        // The push builds on the stored DE, GB and puts FR in front.
        QCOMPARE(run(recents.push(u"FR"_s)), (QStringList{u"FR"_s, u"DE"_s, u"GB"_s}));
        // Reading the file directly confirms that the refused true was not written along with the
        // push.
        QCOMPARE(QSettings().value(QString::fromLatin1(SettingsStore::kAutoConnectKey)).toString(), u"false"_s);
        run(writer.setAutoConnect(true));
        SettingsStore restarted;
        run(restarted.load());
        // Now that writes succeed, setAutoConnect persists, and a restarted store reads true.
        QCOMPARE(restarted.autoConnect(), true);
    }

    void anUnreadableFileStopsTheReadAndIsKept()
    {
        const QByteArray content = "[General]\nsetting_auto_connect=true\n";
        writeFile(content);
        const QString file = settingsFile();
        // Owner write only, with no read bit, so the file exists but cannot be read.
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        {
            FileModesEnforced enforced;
            SettingsStore settings;
            try {
                run(settings.load());
                QFAIL("an unreadable file was read");
            } catch (const PreferencesException &error) {
                // The exception message includes the file's path.
                QVERIFY2(error.message.contains(file), qPrintable(error.message));
            }
            QVERIFY(!settings.loaded());
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // After the read bit is restored the content is unchanged, and no .corrupt copy exists: an
        // unreadable file is kept as it is rather than set aside as malformed.
        QCOMPARE(readFile(file), content);
        QVERIFY(!QFile::exists(PreferencesFile::corruptName(file)));
    }

    void aMalformedFileIsSetAsideInEveryOrder_data()
    {
        // Each row names which operation is the first to meet the malformed file.
        QTest::addColumn<QString>("first");
        // A fresh process: the store is the first to read the file.
        QTest::newRow("settings first") << u"settings"_s;
        QTest::newRow("recents first") << u"recents"_s;
        QTest::newRow("a write first") << u"write"_s;
        QTest::newRow("start-up check first") << u"startup"_s;
        // A warm process: another reader (the backend client's session) parsed the file already.
        QTest::newRow("another reader first") << u"reader"_s;
    }

    void aMalformedFileIsSetAsideInEveryOrder()
    {
        QFETCH(QString, first);
        // The section header lacks its closing bracket, which makes the file malformed.
        const QByteArray content = "[General\nsetting_auto_connect=true\nrecent_country_codes=DE\n";
        writeFile(content);
        const QString file = settingsFile();

        // Declares that the set-aside warning is expected, so that it does not count against the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"preferences file .* was malformed; it was kept as .*\\.corrupt"_s));
        if (first == u"reader"_s) {
            // As the backend client reads its session: no status checked, the parse is cached.
            QSettings reader;
            // A plain QSettings read that checks no status, done before any store runs.
            reader.value(u"session"_s);
        }
        SettingsStore settings;
        RecentsStore recents;
        if (first == u"recents"_s) QCOMPARE(run(recents.load()), QStringList{});
        if (first == u"write"_s) run(settings.setAutoConnect(true));
        if (first == u"startup"_s) PreferencesFile::prepareRead();
        run(settings.load());
        // Only the write row expects true: its value was written after the bad file was set aside,
        // and the other rows start from the default false.
        QCOMPARE(settings.autoConnect(), first == u"write"_s);
        QCOMPARE(run(recents.load()), QStringList{});

        // The old file is kept for the user, byte for byte, and the store goes on from its defaults.
        QCOMPARE(readFile(PreferencesFile::corruptName(file)), content);
        // From here on, any further malformed warning fails the test, so the file is set aside
        // only once.
        QTest::failOnWarning(QRegularExpression(u"malformed"_s));
        SettingsStore restarted;
        run(restarted.load());
        // A restarted store reads from the new file: true only in the write row, and the stored
        // recents are gone.
        QCOMPARE(restarted.autoConnect(), first == u"write"_s);
        // Push and reload work on the fresh file, starting from an empty list.
        QCOMPARE(run(recents.push(u"JP"_s)), QStringList{u"JP"_s});
        RecentsStore recentsRestarted;
        QCOMPARE(run(recentsRestarted.load()), QStringList{u"JP"_s});
    }

    void recentsPush_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("result");
        // The number of loads on the same store before the push.
        QTest::addColumn<int>("loadsFirst");
        QTest::newRow("first ever") << QStringList{} << u"GB"_s << QStringList{u"GB"_s} << 0;
        QTest::newRow("new code goes first") << QStringList{u"GB"_s} << u"DE"_s << QStringList{u"DE"_s, u"GB"_s} << 0;
        QTest::newRow("known code moves to the front")
            << QStringList{u"DE"_s, u"GB"_s, u"FR"_s} << u"FR"_s << QStringList{u"FR"_s, u"DE"_s, u"GB"_s} << 0;
        QTest::newRow("already first") << QStringList{u"DE"_s, u"GB"_s} << u"DE"_s << QStringList{u"DE"_s, u"GB"_s} << 0;
        // The list holds at most five entries. Trace: A to E plus F gives F, A, B, C, D, and E
        // drops off.
        QTest::newRow("sixth drops the oldest")
            << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << u"F"_s
            << QStringList{u"F"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s} << 0;
        // A stored list longer than the cap is cut too. Trace: C is taken out of the seven entries
        // and put first, and the result is cut to five: C, A, B, D, E.
        QTest::newRow("a long stored list is cut")
            << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s} << u"C"_s
            << QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s, u"E"_s} << 0;
        // Only the first A is removed before A is put in front. Trace: A, B, A becomes B, A, and
        // then A, B, A.
        QTest::newRow("only the first duplicate goes")
            << QStringList{u"A"_s, u"B"_s, u"A"_s} << u"A"_s << QStringList{u"A"_s, u"B"_s, u"A"_s} << 0;
        // Loads before the push must leave the cache whole, or the push overwrites the stored list.
        QTest::newRow("loaded twice first")
            << QStringList{u"DE"_s, u"GB"_s, u"FR"_s} << u"JP"_s << QStringList{u"JP"_s, u"DE"_s, u"GB"_s, u"FR"_s} << 2;
    }

    void recentsPush()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, code);
        QFETCH(int, loadsFirst);
        // An empty row writes nothing, so the first-ever row runs with the key absent.
        if (!stored.isEmpty()) QSettings().setValue(QString::fromLatin1(RecentsStore::kKey), stored);

        RecentsStore store;
        // Each preliminary load returns the stored list unchanged.
        for (int i = 0; i < loadsFirst; ++i) QCOMPARE(run(store.load()), stored);
        const QStringList result = run(store.push(code));
        QTEST(result, "result");
        // The result persists: this store's load and a fresh store both return it.
        QTEST(run(store.load()), "result");

        RecentsStore restarted;
        QTEST(run(restarted.load()), "result");
    }

    void recentsLoadCaches()
    {
        const QStringList stored{u"DE"_s, u"GB"_s};
        QSettings().setValue(QString::fromLatin1(RecentsStore::kKey), stored);
        RecentsStore store;
        QCOMPARE(run(store.load()), stored);

        // Once loaded, the cache answers, even if the file changes underneath.
        QSettings().setValue(QString::fromLatin1(RecentsStore::kKey), QStringList{u"JP"_s});
        // The cache answers, not the JP that was just written to the file.
        QCOMPARE(run(store.load()), stored);
        QCOMPARE(run(store.load()), stored);
        // The push builds on the cached DE, GB rather than the file's JP, and its write replaces
        // JP.
        QCOMPARE(run(store.push(u"NL"_s)), (QStringList{u"NL"_s, u"DE"_s, u"GB"_s}));

        RecentsStore other;
        // A second store reads the list that the push wrote.
        QCOMPARE(run(other.load()), (QStringList{u"NL"_s, u"DE"_s, u"GB"_s}));
        // Trace from NL, DE, GB: GB gives GB, NL, DE; DE gives DE, GB, NL; FR gives FR, DE, GB,
        // NL; ES gives ES, FR, DE, GB, NL; CA drops NL; AU drops GB.
        for (const QString &code : {u"GB"_s, u"DE"_s, u"FR"_s, u"ES"_s, u"CA"_s, u"AU"_s})
            run(other.push(code));
        QCOMPARE(run(other.load()), (QStringList{u"AU"_s, u"CA"_s, u"ES"_s, u"FR"_s, u"DE"_s}));
        QCOMPARE(run(other.load()), (QStringList{u"AU"_s, u"CA"_s, u"ES"_s, u"FR"_s, u"DE"_s}));
    }

    void countryTables()
    {
        const QStringList available{u"GB"_s, u"DE"_s, u"USE"_s, u"USW"_s, u"AU"_s,
                                    u"CA"_s, u"ES"_s, u"FR"_s, u"JP"_s, u"NL"_s};
        QStringList codes;
        for (const Country &country : availableCountries()) {
            codes << country.code;
            // Each flag is the two regional indicators of the country's letters.
            const QList<uint> flag = country.flag.toUcs4();
            QCOMPARE(flag.size(), 2);
            // USE and USW both use the US flag.
            const QString letters = country.code.startsWith(u"US"_s) ? u"US"_s : country.code;
            // Each letter maps to 0x1F1E6 plus its offset from A. Example: DE gives 0x1F1E6 + 3
            // and 0x1F1E6 + 4.
            QCOMPARE(flag[0], 0x1F1E6u + (letters[0].unicode() - 'A'));
            QCOMPARE(flag[1], 0x1F1E6u + (letters[1].unicode() - 'A'));
        }
        QCOMPARE(codes, available);
        // Exactly one country is listed as coming soon.
        QCOMPARE(comingSoonCountries().size(), 1);

        // The first available entry is GB, the same entry that lookups fall back to.
        const Country &gb = availableCountries().front();
        QCOMPARE(gb.name, u"United Kingdom"_s);
        QCOMPARE(gb.subtitle, u"Fastest"_s);
        QCOMPARE(gb.useCases, (QStringList{u"Streaming"_s, u"Gambling"_s}));
        // Indexes 2 and 3 are USE and USW, and index 9 is NL, following the order of the available
        // list.
        QCOMPARE(availableCountries()[2].name, u"United States \u00b7 East"_s);
        QCOMPARE(availableCountries()[3].name, u"United States \u00b7 West"_s);
        QCOMPARE(availableCountries()[9].useCases, (QStringList{u"Adult"_s, u"News"_s}));
        const Country &sg = comingSoonCountries().front();
        // A coming-soon entry has a flag and an empty subtitle.
        QCOMPARE(sg.flag, u"🇸🇬"_s);
        QVERIFY(sg.subtitle.isEmpty());
    }

    void countryByCodeLookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("available") << u"JP"_s << u"Japan"_s;
        QTest::newRow("three letters") << u"USW"_s << u"United States \u00b7 West"_s;
        // Lookup also finds coming-soon countries, not only available ones.
        QTest::newRow("coming soon") << u"SG"_s << u"Singapore"_s;
        // Matching is exact and case-sensitive: lower case, unknown, empty and prefix codes all
        // fall back to the United Kingdom entry at the front of availableCountries.
        QTest::newRow("lower case falls back") << u"de"_s << u"United Kingdom"_s;
        QTest::newRow("unknown falls back") << u"ZZ"_s << u"United Kingdom"_s;
        QTest::newRow("empty falls back") << QString() << u"United Kingdom"_s;
        // US is only a prefix of USE and USW, so it matches neither.
        QTest::newRow("prefix is no match") << u"US"_s << u"United Kingdom"_s;
    }

    void countryByCodeLookup()
    {
        QFETCH(QString, code);
        QTEST(countryByCode(code).name, "name");
    }
};

QTEST_GUILESS_MAIN(VpnStoresTest)
#include "vpn_stores_test.moc"
