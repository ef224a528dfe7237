// The SQL text handling under the store's queries: parameters found only where SQL has them,
// the master/detail condition placed where the server reads it, scripts split correctly.
#include <gtest/gtest.h>

#include "database/SqlText.h"

using namespace zoki::sql;

namespace {

struct ParamCase {
  const char* sql;
  const char* text;
  QStringList params;
};

TEST(SqlText, ParseParamsFindsOnlyRealParameters) {
  const ParamCase cases[] = {
      {"SELECT * FROM targets where const_id=:const_id", "SELECT * FROM targets where const_id=?",
       {"const_id"}},
      {"SELECT *  FROM zoki_data WHERE hit_id = :hit_id LIMIT 1",
       "SELECT *  FROM zoki_data WHERE hit_id = ? LIMIT 1", {"hit_id"}},
      {"SELECT * FROM birds WHERE freq >= :lower AND freq <=:upper",
       "SELECT * FROM birds WHERE freq >= ? AND freq <=?", {"lower", "upper"}},
      // Inside texts, quoted names and comments a colon is not a parameter.
      {"SELECT ':no', \":no\", `a:b` FROM t -- :no\nWHERE x = :yes # :no",
       "SELECT ':no', \":no\", `a:b` FROM t -- :no\nWHERE x = ? # :no", {"yes"}},
      {"SELECT 'it''s :no' /* :no */ FROM t WHERE a=:p1 AND b=:p2",
       "SELECT 'it''s :no' /* :no */ FROM t WHERE a=? AND b=?", {"p1", "p2"}},
      {"SELECT 'a\\' :no' FROM t", "SELECT 'a\\' :no' FROM t", {}},
      // Assignments, times and doubled colons are not parameters either.
      {"SET @a := 1", "SET @a := 1", {}},
      {"SELECT 1 FROM t WHERE x::y", "SELECT 1 FROM t WHERE x::y", {}},
      {"SELECT * FROM scans", "SELECT * FROM scans", {}},
  };
  for (const ParamCase& c : cases) {
    const TParsedSql p = ParseParams(c.sql);
    EXPECT_EQ(p.text, QString(c.text)) << c.sql;
    EXPECT_EQ(p.params, c.params) << c.sql;
  }
}

struct ConditionCase {
  const char* sql;
  const char* expected;  // empty: the statement cannot take the condition
};

TEST(SqlText, AddEqualsConditionPlacesTheDetailCondition) {
  const ConditionCase cases[] = {
      {"SELECT * FROM targets", "SELECT * FROM targets WHERE `Const_ID` = :Const_ID"},
      {"SELECT * FROM targets ", "SELECT * FROM targets WHERE `Const_ID` = :Const_ID "},
      {"Select * from scans \n", "Select * from scans WHERE `Const_ID` = :Const_ID \n"},
      {"SELECT * FROM scans ORDER BY start_freq ASC",
       "SELECT * FROM scans WHERE `Const_ID` = :Const_ID ORDER BY start_freq ASC"},
      {"SELECT * FROM hits WHERE a=1 OR b=2 ORDER BY hit_id",
       "SELECT * FROM hits WHERE ( a=1 OR b=2) AND `Const_ID` = :Const_ID ORDER BY hit_id"},
      {"SELECT * FROM hits WHERE a=1 OR b=2", "SELECT * FROM hits WHERE ( a=1 OR b=2) AND `Const_ID` = :Const_ID"},
      {"SELECT * FROM hits WHERE a=1;", "SELECT * FROM hits WHERE ( a=1) AND `Const_ID` = :Const_ID;"},
      {"SELECT * FROM zoki_data where hit_id =5 LIMIT 1",
       "SELECT * FROM zoki_data where ( hit_id =5) AND `Const_ID` = :Const_ID LIMIT 1"},
      // A line comment inside the old condition must not swallow the parenthesis.
      {"SELECT * FROM hits WHERE a=1 -- note\nORDER BY x",
       "SELECT * FROM hits WHERE ( a=1 -- note\n) AND `Const_ID` = :Const_ID\nORDER BY x"},
      // A trailing comment stays after the condition.
      {"SELECT * FROM hits -- all", "SELECT * FROM hits WHERE `Const_ID` = :Const_ID -- all"},
      // WHERE, ORDER and LIMIT inside a sub-select or a text are not the statement's own.
      {"SELECT * FROM hits WHERE scan_id IN (SELECT scan_id FROM scans WHERE x=1 ORDER BY y LIMIT 2)",
       "SELECT * FROM hits WHERE ( scan_id IN (SELECT scan_id FROM scans WHERE x=1 ORDER BY y LIMIT "
       "2)) AND `Const_ID` = :Const_ID"},
      {"SELECT 'where order' FROM t", "SELECT 'where order' FROM t WHERE `Const_ID` = :Const_ID"},
      {"SELECT * FROM hits GROUP BY scan_id",
       "SELECT * FROM hits WHERE `Const_ID` = :Const_ID GROUP BY scan_id"},
      // Statements that cannot take a condition.
      {"SELECT * FROM a UNION SELECT * FROM b", ""},
      {"UPDATE hits SET notes='x'", ""},
      {"SELECT 1", ""},
      {"SELECT * FROM a; SELECT * FROM b", ""},
      {"", ""},
      // A quote or a comment left open: the condition would land inside it.
      {"SELECT * FROM hits WHERE notes = 'open", ""},
      {"SELECT * FROM hits /* open", ""},
      {"SELECT * FROM `hits", ""},
      // A minus next to the condition would make it a comment.
      {"SELECT * FROM hits W ---- x", ""},
  };
  for (const ConditionCase& c : cases) {
    EXPECT_EQ(AddEqualsCondition(c.sql, "Const_ID", "Const_ID"), QString(c.expected)) << c.sql;
  }
}

TEST(SqlText, AddEqualsConditionRefusesNamesThatAreNotPlain) {
  EXPECT_TRUE(AddEqualsCondition("SELECT * FROM t", "a`; DROP TABLE t; --", "p").isEmpty());
  EXPECT_TRUE(AddEqualsCondition("SELECT * FROM t", "a", "p q").isEmpty());
}

TEST(SqlText, SplitStatementsKeepsSemicolonsInsideTextsAndComments) {
  const QString script =
      "-- header; with a semicolon\n"
      "CREATE TABLE a (x INT, -- one; two\n y TEXT);\n"
      "INSERT INTO a VALUES (1, 'a;b'), (2, \"c;d\");\n"
      "/* between; */\n"
      "INSERT INTO a VALUES (3, 'it''s;');\n"
      "-- trailing comment only\n";
  const QStringList s = SplitStatements(script);
  ASSERT_EQ(s.size(), 3);
  EXPECT_TRUE(s[0].contains("CREATE TABLE a"));
  EXPECT_TRUE(s[0].contains("y TEXT)"));
  EXPECT_EQ(s[1], "INSERT INTO a VALUES (1, 'a;b'), (2, \"c;d\")");
  EXPECT_TRUE(s[2].endsWith("INSERT INTO a VALUES (3, 'it''s;')"));
}

TEST(SqlText, TrimControlRemovesBlanksAndLineBreaksOnly) {
  EXPECT_EQ(TrimControl(" \t\r\nSELECT * FROM scans \r\n"), "SELECT * FROM scans");
  EXPECT_EQ(TrimControl("SELECT  *"), "SELECT  *");
  EXPECT_EQ(TrimControl(""), "");
  EXPECT_EQ(TrimControl("\n\n"), "");
}

TEST(SqlText, ExecutableCommentsAreTheServersCodeNotComments) {
  // A statement of nothing but an executable comment is a statement; one of comments is not.
  EXPECT_EQ(SplitStatements("/*!40101 SET NAMES utf8mb4 */; /* only a comment */;"),
            QStringList{"/*!40101 SET NAMES utf8mb4 */"});
  EXPECT_EQ(SplitStatements("SELECT 1 /*M!100100 + 1 */ ; # done"),
            QStringList{"SELECT 1 /*M!100100 + 1 */"});
  // Markers inside an executable comment are not the store's parameters to bind.
  EXPECT_EQ(ParseParams("SELECT /*! :no */ 1 WHERE a = :yes").params, QStringList{"yes"});
  // The master's condition is not put where the server may read it inside the comment, or
  // after a clause the comment holds: the rows are filtered as they come instead.
  EXPECT_EQ(AddEqualsCondition("SELECT * FROM hits WHERE hit_id < 9 /*! LIMIT 2 */", "a", "a"), "");
  EXPECT_EQ(AddEqualsCondition("SELECT * FROM hits /*!50000 ORDER BY hit_id */", "a", "a"), "");
  // Inside parentheses it stays the sub-select's.
  EXPECT_EQ(AddEqualsCondition("SELECT * FROM hits WHERE x IN (SELECT 1 /*! + 0 */)", "a", "a"),
            "SELECT * FROM hits WHERE ( x IN (SELECT 1 /*! + 0 */)) AND `a` = :a");
  // A plain comment holds nothing the server reads.
  EXPECT_EQ(AddEqualsCondition("SELECT * FROM hits /* ORDER BY x */", "a", "a"),
            "SELECT * FROM hits WHERE `a` = :a /* ORDER BY x */");
}

struct OpenCase {
  const char* statement;
  bool mayStayOpen;
  bool writesNothing;  // it may run for as long as its rows come
};

TEST(SqlText, OnlyReadsThatNeitherWriteNorLockMayStayOpenAndOnlyReadsWriteNothing) {
  const OpenCase cases[] = {
      {"SELECT * FROM hits", true, true},
      {"  select * from hits where notes = 'FOR UPDATE' -- INTO", true, true},
      {"WITH c AS (SELECT 1) SELECT * FROM c", true, true},
      {"(SELECT 1) UNION (SELECT 2)", true, true},
      {"VALUES (1), (2)", true, true},
      {"SHOW TABLES", true, true},
      {"DESCRIBE hits", true, true},
      {"EXPLAIN SELECT * FROM hits", true, true},
      {"SELECT * FROM `into`", true, true},
      {"SELECT NEXTVAL(s)", true, true},
      {"SELECT * FROM hits FOR UPDATE", false, true},
      {"SELECT * FROM hits WHERE hit_id IN (SELECT hit_id FROM hits FOR UPDATE)", false, true},
      {"SELECT * FROM hits LOCK IN SHARE MODE", false, true},
      {"SELECT * FROM hits FOR SHARE", false, true},
      {"SELECT a INTO @x FROM t", false, false},
      {"SELECT * FROM t INTO OUTFILE '/tmp/x'", false, false},
      {"SELECT * FROM hits /*! FOR UPDATE */", false, false},
      {"/*!40101 SELECT 1 */", false, false},
      {"CALL p()", false, false},
      {"INSERT INTO t VALUES (1) RETURNING id", false, false},
      {"DELETE FROM t RETURNING id", false, false},
      {"UPDATE t SET a = 1", false, false},
      {"ANALYZE SELECT * FROM hits", false, false},
      {"", false, false},
      {"-- nothing", false, false},
  };
  for (const OpenCase& c : cases) {
    EXPECT_EQ(MayStayOpen(c.statement), c.mayStayOpen) << c.statement;
    EXPECT_EQ(WritesNothing(c.statement), c.writesNothing) << c.statement;
  }
}

}  // namespace
