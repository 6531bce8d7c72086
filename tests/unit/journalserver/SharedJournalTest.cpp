// The shared journal against a real PostgreSQL server: the address a user gives, the schema the
// program makes and brings forward, the sender that forwards every local measurement once and in
// order (also after a lost confirmation, and after the server was away), and the measurements of
// every station read back for the Measurements window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <future>

#include "core/journalserver/JournalSender.h"
#include "core/journalserver/ServerJournal.h"
#include "core/output/JournalModel.h"
#include "core/output/MeasurementJournal.h"
#include "support/PgTestServer.h"

namespace ombra::core {
namespace {

using test::PgTestDatabase;

JournalEntry Measurement(int n, const std::string &serial = "4711") {
    JournalEntry e;
    e.date = "2026/12/09";
    e.time = QString("10:%1:00").arg(n, 2, 10, QChar('0')).toStdString();
    e.model = "OS-100";
    e.serial = serial;
    e.settingTexts = {"Reflection", "M0", "Absolute", "2 deg", "D50", "Off"};
    const std::string lightness = QString("50.%1").arg(n, 2, 10, QChar('0')).toStdString();
    e.outputItems = {OutputItem{1000, "L*", 50 + n / 100.0, lightness}};
    e.valueItems = e.outputItems;
    return e;
}

// Polls until `done` or its bound passes, turning the event loop (the sender's signals).
bool Eventually(const std::function<bool()> &done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) return false;  // a bound for slow (sanitised, loaded) machines
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

SenderTimings Quick() {
    SenderTimings t;
    t.firstRetryMs = 100;
    t.longestRetryMs = 300;
    t.pollMs = 100;
    t.batchRows = 7;  // several batches for a few measurements
    return t;
}

struct SharedJournal : ::testing::Test {
    QTemporaryDir dir;
    PgTestDatabase server;
    QString Path() const { return dir.path() + "/journal.sqlite"; }
    void Peek(const QString &sql) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
            db.setDatabaseName(Path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("peek");
    }
};

TEST(ServerAddressTest, ReadsWhatTheUserWritesAndRefusesAPassword) {
    std::string problem;
    std::optional<ServerAddress> a = ParseServerAddress("postgresql://ombra@lab-server:5433/journal", &problem);
    ASSERT_TRUE(a) << problem;
    EXPECT_EQ(a->user, "ombra");
    EXPECT_EQ(a->host, "lab-server");
    EXPECT_EQ(a->port, 5433);
    EXPECT_EQ(a->database, "journal");
    EXPECT_FALSE(a->IsSocketFolder());

    a = ParseServerAddress("postgres://%2Fvar%2Frun%2Fpostgresql/journal");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "/var/run/postgresql");
    EXPECT_EQ(a->port, -1);
    EXPECT_TRUE(a->user.isEmpty());
    EXPECT_TRUE(a->IsSocketFolder());

    a = ParseServerAddress("postgresql://[::1]:6000/j?host=/tmp/s&user=lab");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "/tmp/s");
    EXPECT_EQ(a->port, 6000);
    EXPECT_EQ(a->user, "lab");
    EXPECT_EQ(a->SocketPath(), "/tmp/s/.s.PGSQL.6000");

    for (const char *wrong : {"postgresql://ombra:secret@lab/journal", "postgresql://lab/j?password=x", "mysql://lab/j",
                              "postgresql://lab:99999/j", "postgresql://lab/a/b", "postgresql://lab/j?sslmode=x"}) {
        problem.clear();
        EXPECT_FALSE(ParseServerAddress(wrong, &problem)) << wrong;
        EXPECT_FALSE(problem.empty()) << wrong;
    }
    ParseServerAddress("postgresql://ombra:secret@lab/journal", &problem);
    EXPECT_NE(problem.find("~/.pgpass"), std::string::npos) << problem;
}

// Made once, read by any client, used as it is when a newer program has moved it on; stations
// starting together take turns at it.
TEST_F(SharedJournal, SchemaIsMadeOnceAndBroughtForward) {
    OMBRA_REQUIRE_PG(server);
    std::vector<std::future<bool>> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(std::async(std::launch::async, [this] {
            ServerConnection c(server.Address());
            return MigrateServerSchema(c);
        }));
    for (auto &started : starts) EXPECT_TRUE(started.get());
    EXPECT_EQ(server.Number("SELECT version FROM journal_schema_version"), kServerSchemaVersion);
    EXPECT_EQ(server.Number("SELECT count(*) FROM journal_schema_version"), 1);
    for (const char *view : {"measurements_today", "failed_measurements"})
        EXPECT_EQ(server.Number(QString("SELECT count(*) FROM %1").arg(view)), 0) << view;

    ASSERT_TRUE(server.Exec("UPDATE journal_schema_version SET version = 99"));
    ServerConnection c(server.Address());
    EXPECT_TRUE(MigrateServerSchema(c));
    EXPECT_EQ(server.Number("SELECT version FROM journal_schema_version"), 99);
}

// Two stations, several batches each; outcomes reported after the first send; a single reading
// names its averaged measurement; a lost confirmation sends everything again and the server
// still holds each measurement once.
TEST_F(SharedJournal, EveryMeasurementArrivesOnceInTheStationsOrder) {
    OMBRA_REQUIRE_PG(server);
    constexpr int kEach = 20;
    QTemporaryDir other;
    const QString paths[] = {Path(), other.path() + "/journal.sqlite"};
    const char *names[] = {"press-a", "press-b"};
    std::vector<std::unique_ptr<MeasurementJournal>> journals;
    std::vector<std::unique_ptr<JournalSender>> senders;
    for (int s = 0; s < 2; ++s) {
        journals.push_back(std::make_unique<MeasurementJournal>(nullptr, paths[s], QStringList{}));
        senders.push_back(std::make_unique<JournalSender>(paths[s], server.Address(), ThisStation(names[s]), Quick()));
        senders.back()->Start();
    }
    std::vector<qint64> means;
    for (int n = 0; n < kEach; ++n)
        for (int s = 0; s < 2; ++s) {
            const std::optional<qint64> id = journals[s]->Record(Measurement(n, std::to_string(1000 + s)));
            ASSERT_TRUE(id);
            if (n == 3 && s == 0) means.push_back(*id);
            senders[s]->Nudge();
        }
    ASSERT_TRUE(journals[0]->RecordReadings(means[0], {Measurement(90), Measurement(91)}));
    senders[0]->Nudge();
    // What waits is counted by the sender when it next looks (until then its count can still be
    // 0), and a batch whose confirmation was late is sent again: what counts is what the server holds.
    ASSERT_TRUE(Eventually([&] {
        return server.Number("SELECT count(*) FROM measurements") >= 2 * kEach + 2 && senders[0]->Waiting() == 0 &&
               senders[1]->Waiting() == 0;
    })) << "sent " << senders[0]->Sent() << " and " << senders[1]->Sent() << ", waiting " << senders[0]->Waiting()
        << " and " << senders[1]->Waiting() << ", on the server " << server.Number("SELECT count(*) FROM measurements");
    EXPECT_EQ(server.Number("SELECT count(*) FROM measurements"), 2 * kEach + 2);

    // An outcome reported after the send reaches the server; the row stays where it is.
    ASSERT_TRUE(journals[1]->SetOutcome(1, TransferOutcome::Of(TransferResult::Written, MissReason::None)));
    senders[1]->Nudge();
    ASSERT_TRUE(Eventually([&] {
        return server.Number("SELECT count(*) FROM measurements WHERE station = 'press-b' AND station_seq = 1"
                             " AND outcome = 'written'") == 1;
    }));
    for (auto &sender : senders) sender->Stop();

    // The confirmation lost (the program killed after the server's commit): all is sent again.
    Peek("INSERT OR IGNORE INTO server_outbox (id, revision) SELECT id, 1 FROM measurements");
    JournalSender again(Path(), server.Address(), ThisStation(names[0]), Quick());
    again.Start();
    ASSERT_TRUE(Eventually([&] { return again.Sent() == kEach + 2 && again.Waiting() == 0; }));
    again.Stop();
    EXPECT_EQ(server.Number("SELECT count(*) FROM measurements"), 2 * kEach + 2);
    EXPECT_EQ(server.Number("SELECT count(DISTINCT uid) FROM measurements"), 2 * kEach + 2);
    for (const char *name : names) {
        // Arrival order is the station's own order.
        const QString order = QString("SELECT station_seq FROM measurements WHERE station = '%1' ORDER BY %2").arg(name);
        const std::vector<QString> byArrival = server.Column(order.arg("arrival"));
        EXPECT_EQ(byArrival, server.Column(order.arg("station_seq"))) << name;
        EXPECT_EQ(byArrival.size(), size_t(name == names[0] ? kEach + 2 : kEach));
    }
    EXPECT_EQ(server.Number("SELECT count(*) FROM measurements r JOIN measurements m ON r.sample_of = m.uid"
                            " WHERE m.station_seq = " + QString::number(means[0]) + " AND m.readings IS NULL"),
              2);
    EXPECT_EQ(server.Number("SELECT sum(measurements) FROM measurements_today"), 2 * kEach) << "readings not counted";
    EXPECT_EQ(server.Number("SELECT count(*) FROM measurements_today"), 2);
}

// The server away: measurements wait, counted, and go once it is back, oldest first. The sender
// is pointed at a socket folder where the server's socket appears only later.
TEST_F(SharedJournal, MeasurementsWaitWhileTheServerIsAwayAndArriveWhenItReturns) {
    OMBRA_REQUIRE_PG(server);
    QTemporaryDir away;
    ServerAddress address = server.Address();
    const QString realSocket = address.SocketPath();
    address.host = away.path();
    MeasurementJournal journal(nullptr, Path(), QStringList{});
    JournalSender sender(Path(), address, ThisStation("press-c"), Quick());
    std::atomic<int> lastSignalled{-1};
    QObject::connect(&sender, &JournalSender::waitingChanged, [&](int n) { lastSignalled = n; });
    sender.Start();
    for (int n = 0; n < 10; ++n) {
        QElapsedTimer road;
        road.start();
        ASSERT_TRUE(journal.Record(Measurement(n)));
        sender.Nudge();
        EXPECT_LT(road.elapsed(), 1000) << "recording waited for the server";
    }
    ASSERT_TRUE(Eventually([&] { return sender.Waiting() == 10 && lastSignalled == 10; }));
    EXPECT_FALSE(sender.Reachable());
    ASSERT_TRUE(QFile::link(realSocket, address.SocketPath()));
    ASSERT_TRUE(Eventually([&] { return sender.Waiting() == 0 && lastSignalled == 0; }));
    EXPECT_TRUE(sender.Reachable());
    sender.Stop();
    const std::vector<QString> times = server.Column("SELECT time_text FROM measurements ORDER BY arrival");
    ASSERT_EQ(times.size(), 10u);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(times[static_cast<size_t>(n)].toStdString(), Measurement(n).time);
}

// What the Measurements window shows for every station: the filter's text finds a station, its
// outcomes narrow the list, and the copy in a journal of its own answers the same questions.
TEST_F(SharedJournal, AllStationsAreReadBackThroughTheFilter) {
    OMBRA_REQUIRE_PG(server);
    MeasurementJournal journal(nullptr, Path(), QStringList{});
    for (int n = 0; n < 6; ++n) {
        const std::optional<qint64> id = journal.Record(Measurement(n));
        ASSERT_TRUE(id);
        if (n % 2) journal.SetOutcome(*id, TransferOutcome::Of(TransferResult::Written, MissReason::None));
    }
    ServerConnection c(server.Address());
    ASSERT_TRUE(MigrateServerSchema(c));
    ASSERT_TRUE(SendToServer(c, ThisStation("north"), journal.Outbox(3)));
    std::vector<OutboxItem> rest = journal.Outbox(10);
    rest.erase(rest.begin(), rest.begin() + 3);
    ASSERT_TRUE(SendToServer(c, ThisStation("south"), rest));

    std::optional<std::vector<ServerEntry>> all = ReadServerEntries(c, {}, 100);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 6u);
    EXPECT_EQ(all->front().entry.time, Measurement(5).time) << "newest first";
    EXPECT_EQ(all->front().station, "south");
    const JournalEntry &first = all->back().entry;
    EXPECT_EQ(first.settingTexts, Measurement(0).settingTexts);
    EXPECT_EQ(first.valueItems[0].valueText, "50.00");
    EXPECT_EQ(first.uid, journal.Entries({1})[0].uid);

    JournalFilter filter;
    filter.text = "NORTH";
    EXPECT_EQ(ReadServerEntries(c, filter, 100)->size(), 3u);
    filter.outcomes = {TransferResult::Written};
    EXPECT_EQ(ReadServerEntries(c, filter, 100)->size(), 1u);
    filter = {};
    filter.text = "50.04";
    EXPECT_EQ(ReadServerEntries(c, filter, 100)->size(), 1u);
    EXPECT_EQ(ReadServerEntries(c, {}, 2)->size(), 2u);

    std::vector<JournalEntry> copies;
    for (const ServerEntry &e : *all) copies.push_back(e.entry);
    MeasurementJournal copy(nullptr, dir.path() + "/all.sqlite", QStringList{});
    EXPECT_EQ(copy.Import(copies), 6);
    JournalModel model(copy);
    EXPECT_EQ(model.rowCount(), 6);
    JournalFilter unwritten;
    unwritten.outcomes = {TransferResult::Pending};
    model.SetFilter(unwritten);
    EXPECT_EQ(model.rowCount(), 3);
}

}  // namespace
}  // namespace ombra::core

namespace ombra::core {
namespace {

// The test run's server stopped and started again under a sender that was connected: what is
// recorded meanwhile is in the journal at once and waits in its outbox; it arrives once the
// server is back.
TEST_F(SharedJournal, TheServerStoppedUnderAConnectedSender) {
    OMBRA_REQUIRE_PG(server);
    const QString cluster = qEnvironmentVariable("OMBRA_TEST_PG_CLUSTER");
    if (cluster.isEmpty()) GTEST_SKIP() << "OMBRA_TEST_PG_CLUSTER is not set";
    auto serverCommand = [&](const char *command) {
        QProcess p;
        p.start(QString(OMBRA_SOURCE_DIR) + "/tests/support/pg-cluster.sh", {command, cluster});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    MeasurementJournal journal(nullptr, Path(), QStringList{});
    JournalSender sender(Path(), server.Address(), ThisStation("press-d"), Quick());
    sender.Start();
    for (int n = 0; n < 3; ++n) ASSERT_GT(journal.Record(Measurement(n)).value_or(0), 0);
    sender.Nudge();
    ASSERT_TRUE(Eventually([&] { return sender.Sent() == 3; }));
    int recorded = 3;
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(serverCommand("stop"));
        for (int n = 0; n < 2; ++n, ++recorded) {
            ASSERT_GT(journal.Record(Measurement(recorded)).value_or(0), 0);
            sender.Nudge();
            QThread::msleep(300);
        }
        {
            MeasurementJournal reader(nullptr, Path(), QStringList{});
            EXPECT_EQ(reader.List().size(), size_t(recorded)) << "cycle " << cycle;
            EXPECT_EQ(reader.OutboxCount(), 2) << "cycle " << cycle;
        }
        EXPECT_TRUE(Eventually([&] { return sender.Waiting() == 2; })) << "cycle " << cycle;
        ASSERT_TRUE(serverCommand("restart"));
        EXPECT_TRUE(Eventually([&] { return sender.Waiting() == 0 && sender.Sent() == recorded; })) << "cycle " << cycle;
    }
    sender.Stop();
    EXPECT_EQ(server.Number("SELECT count(*) FROM measurements"), recorded);
}

}  // namespace
}  // namespace ombra::core

namespace ombra::core {
namespace {

// The sender opens the journal a second time in the program's process. The database's locks are
// POSIX locks, which a close of any other descriptor of the file drops for the whole process: had
// the second opening touched the file itself, another process reading the journal (a backup, a
// script) would take the program for gone when it closes, and delete the write-ahead log the
// program goes on writing into. Every measurement recorded after that would be lost.
TEST_F(SharedJournal, ASecondConnectionInTheProgramLeavesTheJournalsLocksAlone) {
    MeasurementJournal journal(nullptr, Path(), QStringList{});
    ASSERT_GT(journal.Record(Measurement(0)).value_or(0), 0);
    { MeasurementJournal second(nullptr, Path(), QStringList{}); }  // opened and closed, as by the sender
    auto readElsewhere = [&] {
        QProcess reader;
        reader.start("python3", {"-c", "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]);"
                                        " print(c.execute('SELECT count(*) FROM measurements').fetchone()[0]); c.close()",
                                 Path()});
        return reader.waitForFinished(30000) && reader.exitCode() == 0 ? reader.readAll().trimmed().toInt() : -1;
    };
    if (readElsewhere() < 0) GTEST_SKIP() << "python3 with sqlite3 is needed to read the journal from another process";
    for (int n = 1; n < 4; ++n) {
        ASSERT_GT(journal.Record(Measurement(n)).value_or(0), 0);
        EXPECT_EQ(readElsewhere(), n + 1) << "measurement " << n << " is not in the journal for another process";
    }
    EXPECT_TRUE(QFile::exists(Path() + "-wal")) << "the write-ahead log of the open journal was removed";
}

}  // namespace
}  // namespace ombra::core
