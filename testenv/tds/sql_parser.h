#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sql_lexer.h"
#include "sql_types.h"

/// An expression of the supported T-SQL subset, with the type the engine infers for it.
struct Expr {
  enum Kind { Literal, ColumnRef, Variable, Unary, Binary, Function, IsNull, InList, Between, Like, Cast };
  Kind kind = Literal;
  std::string op;  ///< Unary: "-" "+" "NOT"; Binary: "=" "<>" "<" ">" "<=" ">=" "AND" "OR" "+" "-" "*" "/" "%";
                   ///< Function: name in lower case
  std::vector<std::string>
      names;                ///< ColumnRef: the parts as written (qualifiers, then the column); Variable: "@@trancount"
  Value literal;            ///< Literal: Null, Integer, Real (a decimal or float literal) or Text
  std::string literalText;  ///< Literal numbers as written (precision and scale)
  bool unicode = false;     ///< Literal: N'...'
  std::vector<std::unique_ptr<Expr>> args;
  bool negated = false;   ///< IS NOT NULL, NOT IN, NOT BETWEEN, NOT LIKE
  bool distinct = false;  ///< count(DISTINCT x)
  SqlType castType;       ///< Cast target
  int line = 1;
};
using ExprPtr = std::unique_ptr<Expr>;

struct ObjectName {
  std::vector<std::string> parts;  ///< [database.][schema.]name as written, without brackets
  std::string written;             ///< as written, for messages
  int line = 1;
};

struct SelectItem {
  ExprPtr expr;               ///< null for * and qualifier.*
  std::string starQualifier;  ///< qualifier of qualifier.*
  std::string name;           ///< alias or the text the column is named by
  bool hasAlias = false;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

struct ColumnDef {
  std::string name;
  SqlType type;
  bool notNull = false;
  bool primaryKey = false;
};

struct Statement {
  enum Kind {
    Select,
    Insert,
    Update,
    Delete,
    Truncate,
    CreateTable,
    DropTable,
    CreateSchema,
    Use,
    Set,
    If,
    BeginTran,
    Commit,
    Rollback,
    Print,
    Block
  };
  Kind kind = Select;
  int line = 1;
  // SELECT
  bool distinct = false;
  ExprPtr top;
  std::vector<SelectItem> items;
  bool hasFrom = false;
  ObjectName table;  ///< FROM, INSERT, UPDATE, DELETE, CREATE/DROP TABLE target
  std::string alias;
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
  std::vector<OrderItem> orderBy;
  // INSERT
  std::vector<std::string> columns;
  std::vector<std::vector<ExprPtr>> rows;
  // UPDATE
  std::vector<std::pair<std::string, ExprPtr>> assignments;
  // CREATE TABLE, DROP TABLE
  std::vector<ColumnDef> columnDefs;
  std::vector<ObjectName> dropTables;
  bool ifExists = false;
  // USE, CREATE SCHEMA
  std::string name;
  // SET: option names in lower case, each with its value in lower case ("on", "off", a number, a word)
  std::vector<std::pair<std::string, std::string>> options;
  // IF, PRINT, BEGIN ... END
  ExprPtr condition;                             ///< IF condition; PRINT text
  std::vector<std::unique_ptr<Statement>> body;  ///< IF: then [, else]; BEGIN ... END: the statements
};
using StatementPtr = std::unique_ptr<Statement>;

/// Parses a whole batch. quotedIdentifier is the connection's setting when the batch starts; a SET
/// QUOTED_IDENTIFIER inside the batch changes how later statements of it are read, as on SQL Server.
/// Throws SqlError (102, 156, 105, ...) for text outside the subset; nothing of the batch runs then.
std::vector<StatementPtr> parseBatch(const std::string& sql, bool quotedIdentifier);
