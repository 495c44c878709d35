#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QThread>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"

TEST(TSQLiteDatabase, BindsAndReadsTextAndIntegersRoundTrip) {
  TSQLiteConnection db(QStringLiteral(":memory:"));
  db.Exec("CREATE TABLE t (a INTEGER, b TEXT);");
  TSQLiteStatement ins = db.Prepare("INSERT INTO t VALUES (?, ?);");
  const QString name = QString::fromUtf8("Fotos \xC3\xBC ' \" % _ ; -- \xF0\x9F\x98\x80");
  ins.BindInt64(1, std::numeric_limits<qint64>::min());
  ins.BindText(2, name);
  ins.Run();
  ins.Reset();
  ins.BindInt64(1, 7);
  ins.BindText(2, QString());
  ins.Run();

  TSQLiteStatement sel = db.Prepare("SELECT a, b, b IS NULL FROM t ORDER BY a;");
  ASSERT_TRUE(sel.Step());
  EXPECT_EQ(sel.ColumnInt64(0), std::numeric_limits<qint64>::min());
  EXPECT_EQ(sel.ColumnText(1), name);
  ASSERT_TRUE(sel.Step());
  EXPECT_EQ(sel.ColumnText(1), QString());
  EXPECT_EQ(sel.ColumnInt64(2), 0) << "an empty text binds an empty string, not NULL";
  EXPECT_FALSE(sel.Step());
}

// Every character a user can type comes back as typed, the noncharacters
// and a leading byte order mark included; bytes that are no UTF-8 (a damaged
// report's names) read as the engine reads them.
TEST(TSQLiteDatabase, TextComesBackAsWritten) {
  TSQLiteConnection db(QStringLiteral(":memory:"));
  db.Exec("CREATE TABLE t (b TEXT);");
  const std::vector<QString> typed = {
      QString(QChar(0xFFFE)) + QStringLiteral("x") + QChar(0xFFFF),
      QString(QChar(0xFEFF)) + QStringLiteral("starts with a byte order mark"),
      QString::fromUtf8("\xEF\xB7\x90 and \xF4\x8F\xBF\xBF"),  // U+FDD0, U+10FFFF
      QStringLiteral("plain"),
  };
  for (const QString& text : typed) {
    TSQLiteStatement ins = db.Prepare("INSERT INTO t VALUES (?);");
    ins.BindText(1, text);
    ins.Run();
    TSQLiteStatement sel = db.Prepare("SELECT b FROM t WHERE rowid = last_insert_rowid();");
    ASSERT_TRUE(sel.Step());
    EXPECT_EQ(sel.ColumnText(0), text) << text.toStdString();
  }
  // Not UTF-8: a Latin-1 byte and a lone continuation byte.
  db.Exec("INSERT INTO t VALUES (CAST(X'43AF6669E9' AS TEXT));");
  TSQLiteStatement raw = db.Prepare("SELECT b FROM t WHERE rowid = last_insert_rowid();");
  ASSERT_TRUE(raw.Step());
  const auto* engine = static_cast<const char16_t*>(sqlite3_column_text16(raw.Handle(), 0));
  const QString asTheEngineReadsIt = QString::fromUtf16(engine);
  raw.Reset();
  ASSERT_TRUE(raw.Step());
  EXPECT_EQ(raw.ColumnText(0), asTheEngineReadsIt);
}

TEST(TSQLiteDatabase, ErrorsCarryTheEngineMessage) {
  TSQLiteConnection db(QStringLiteral(":memory:"));
  try {
    db.Prepare("SELECT * FROM no_such_table;");
    FAIL() << "no error";
  } catch (const ESQLiteError& e) {
    EXPECT_NE(e.Text().indexOf("no_such_table"), -1) << e.what();
  }
}

TEST(TSQLiteDatabase, ReadOnlyOpenNeverCreatesAFile) {
  TTestDir dir;
  const QString path = dir.Path("missing.orcarep");
  EXPECT_THROW(TSQLiteConnection(path, TSQLiteConnection::TOpenMode::ReadOnly), ESQLiteError);
  EXPECT_FALSE(QFile::exists(path));
}

TEST(TSQLiteDatabase, BeginKeepsATransactionAFailedCommitLeftOpen) {
  TTestDir dir;
  const QString path = dir.Path("r.db");
  TSQLiteConnection db(path);
  db.Exec("CREATE TABLE t (a INTEGER);");
  db.Begin();
  db.Exec("INSERT INTO t VALUES (1);");
  // A reader holding a shared lock makes the commit fail with SQLITE_BUSY.
  TSQLiteConnection reader(path);
  sqlite3_busy_timeout(db.Handle(), 0);
  reader.Exec("BEGIN; SELECT * FROM t;");
  db.Exec("INSERT INTO t VALUES (2);");
  EXPECT_THROW(db.Commit(), ESQLiteError);
  EXPECT_FALSE(db.InTransaction());
  db.Begin();  // must not roll the unsaved rows back
  reader.Exec("COMMIT;");
  db.Commit();
  TSQLiteStatement count = db.Prepare("SELECT COUNT(*) FROM t;");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 2);
}

// A connection kept to a thread refuses statements and Exec on any other,
// until it is lent to a worker; while lent, the keeper is refused instead.
TEST(TSQLiteDatabase, AConnectionKeptToAThreadRefusesOthersUntilLent) {
  TTestDir dir;
  TSQLiteConnection db(dir.Path("kept.db"));
  db.Exec("CREATE TABLE t (x);");
  db.KeepTo(QThread::currentThread());
  // What a thread may do: "ok", or the refusal's code.
  auto tryOn = [&db] {
    try {
      db.Exec("INSERT INTO t VALUES (1);");
      TSQLiteStatement read(db, "SELECT COUNT(*) FROM t;");
      return std::string("ok");
    } catch (const ESQLiteError& e) {
      return e.Code() == SQLITE_MISUSE ? std::string("refused") : std::string(e.what());
    }
  };
  // What a worker may do, with the connection lent to it or not.
  auto onWorker = [&](bool aLent) {
    std::string seen;
    std::unique_ptr<QThread> worker(QThread::create([&] { seen = tryOn(); }));
    std::optional<TSQLiteConnection::TLend> lend;
    if (aLent) lend.emplace(db, worker.get());
    worker->start();
    worker->wait();
    if (aLent) {
      EXPECT_EQ(tryOn(), "refused") << "the keeper while the connection is lent";
    }
    return seen;
  };
  EXPECT_EQ(tryOn(), "ok");
  EXPECT_EQ(onWorker(false), "refused") << "a worker it was not lent to";
  EXPECT_EQ(onWorker(true), "ok") << "the worker it is lent to";
  EXPECT_EQ(tryOn(), "ok") << "back with its keeper";
}
