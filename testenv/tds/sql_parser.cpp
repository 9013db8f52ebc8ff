/*
 * Parses the tokens of a whole batch into statement and expression trees by recursive descent,
 * before any statement runs. The Parser keeps a cursor into the token vector; peek never reads
 * past the final End token and next never advances beyond it, so reading past the end keeps seeing
 * End. Each statement is chosen by its first word; conditions (OR, AND, NOT, predicates) and
 * scalar expressions are separate layers, and every unexpected token goes to fail, which throws a
 * syntax SqlError carrying the token's line. The quoted-identifier flag starts from the session
 * and is changed by a SET QUOTED_IDENTIFIER met while parsing, so later statements in the same
 * batch read double-quoted text accordingly.
 */
#include "sql_parser.h"

#include <strings.h>

#include <cstdlib>

namespace {

// Lower-cases byte by byte through std::tolower; used for function names, SET option names and
// values, @@ variable names and keywords in error messages.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, bool quotedIdentifier) : t_(std::move(tokens)), qi_(quotedIdentifier) {}

  // Any number of semicolons may separate or surround statements.
  std::vector<StatementPtr> batch() {
    std::vector<StatementPtr> out;
    while (true) {
      while (peek().isSymbol(";")) ++pos_;
      if (peek().kind == Token::End) break;
      out.push_back(statement());
    }
    // CREATE SCHEMA must be the only statement: "CREATE SCHEMA s; SELECT 1" fails although the
    // schema comes first, because the batch holds two statements.
    for (size_t k = 0; k < out.size(); ++k)
      if (out[k]->kind == Statement::CreateSchema && (k > 0 || out.size() > 1))
        throw SqlError(111, 15, 1, "'CREATE SCHEMA' must be the first statement in a query batch.");
    return out;
  }

 private:
  std::vector<Token> t_;
  size_t pos_ = 0;
  bool qi_;

  // Lookahead is clamped to the last token, the End sentinel, so peeking beyond the batch is
  // always in range.
  const Token& peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
  const Token& next() {
    const Token& t = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return t;
  }

  // When the offending token is End, the previous token is named instead, so "SELECT 1 +" is
  // reported near "+". A reserved word gets the keyword form of the message, with its text in
  // lower case.
  [[noreturn]] void fail(const Token& t) const {
    const Token& at = t.kind == Token::End && pos_ > 0 ? t_[pos_ - 1] : t;
    SqlError e =
        at.kind == Token::Word && isReservedWord(at.text) ? keywordSyntaxError(lower(at.text)) : syntaxError(at.text);
    e.line = at.line;
    throw e;
  }
  [[noreturn]] void fail() const { fail(peek()); }

  // accept consumes the token only on a match; expect and expectSymbol fail at the current token
  // otherwise.
  bool accept(const char* keyword) {
    if (peek().is(keyword)) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool acceptSymbol(const char* s) {
    if (peek().isSymbol(s)) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(const char* keyword) {
    if (!accept(keyword)) fail();
  }
  void expectSymbol(const char* s) {
    if (!acceptSymbol(s)) fail();
  }

  // A bracketed name is always an identifier, a double-quoted one only under QUOTED_IDENTIFIER;
  // with it off, primary reads the double-quoted text as a string literal.
  bool isIdentifier(const Token& t) const {
    return (t.kind == Token::Word && !isReservedWord(t.text)) || t.kind == Token::BracketName ||
           (t.kind == Token::DoubleQuoted && qi_);
  }
  std::string identifier() {
    if (!isIdentifier(peek())) fail();
    return next().text;
  }

  // Reads dot-separated identifiers, at most three (database.schema.name); a fourth fails at the
  // last part read. written joins the unquoted parts, so [a b].t gives "a b.t".
  ObjectName objectName() {
    ObjectName n;
    n.line = peek().line;
    n.parts.push_back(identifier());
    n.written = n.parts.back();
    while (peek().isSymbol(".")) {
      ++pos_;
      n.parts.push_back(identifier());
      n.written += "." + n.parts.back();
    }
    if (n.parts.size() > 3) fail(t_[pos_ - 1]);
    return n;
  }

  StatementPtr statement() {
    const Token& first = peek();
    auto s = std::make_unique<Statement>();
    s->line = first.line;
    if (first.is("select")) {
      selectStatement(*s);
    } else if (first.is("insert")) {
      // INTO and the column list are optional; each VALUES row holds scalar expressions only, and
      // rows continue while commas follow the closing parenthesis.
      ++pos_;
      s->kind = Statement::Insert;
      accept("into");
      s->table = objectName();
      if (acceptSymbol("(")) {
        do s->columns.push_back(identifier());
        while (acceptSymbol(","));
        expectSymbol(")");
      }
      expect("values");
      do {
        expectSymbol("(");
        std::vector<ExprPtr> row;
        do row.push_back(scalar());
        while (acceptSymbol(","));
        expectSymbol(")");
        s->rows.push_back(std::move(row));
      } while (acceptSymbol(","));
      // SQL Server refuses a longer VALUES list when it compiles the batch, so nothing of the batch runs.
      if (s->rows.size() > 1000) {
        // The error takes the line of the INSERT keyword rather than of the row that passed the
        // limit.
        SqlError e(10738, 15, 1,
                   "The number of row value expressions in the INSERT statement exceeds the maximum allowed number "
                   "of 1000 row values.");
        e.line = s->line;
        throw e;
      }
    } else if (first.is("update")) {
      ++pos_;
      s->kind = Statement::Update;
      s->table = objectName();
      expect("set");
      do {
        ObjectName column = objectName();
        expectSymbol("=");
        // A qualified target such as "t.c = 1" keeps only its last part as the column name.
        s->assignments.emplace_back(column.parts.back(), scalar());
      } while (acceptSymbol(","));
      // UPDATE ... FROM is refused, with the error placed at FROM.
      if (accept("from")) fail(t_[pos_ - 1]);
      if (accept("where")) s->where = condition();
    } else if (first.is("delete")) {
      ++pos_;
      s->kind = Statement::Delete;
      accept("from");
      s->table = objectName();
      if (accept("where")) s->where = condition();
    } else if (first.is("truncate")) {
      ++pos_;
      s->kind = Statement::Truncate;
      expect("table");
      s->table = objectName();
    } else if (first.is("create")) {
      ++pos_;
      // An AUTHORIZATION owner is read and discarded.
      if (accept("schema")) {
        s->kind = Statement::CreateSchema;
        s->name = identifier();
        if (accept("authorization")) identifier();
      } else if (accept("table")) {
        createTable(*s);
      } else {
        fail();
      }
    } else if (first.is("drop")) {
      ++pos_;
      expect("table");
      s->kind = Statement::DropTable;
      // IF EXISTS counts only as two adjacent words right after DROP TABLE; every name in the
      // comma list shares the flag.
      if (peek().is("if") && peek(1).is("exists")) {
        pos_ += 2;
        s->ifExists = true;
      }
      do s->dropTables.push_back(objectName());
      while (acceptSymbol(","));
    } else if (first.is("use")) {
      ++pos_;
      s->kind = Statement::Use;
      s->name = identifier();
    } else if (first.is("set")) {
      ++pos_;
      setStatement(*s);
      // Only parsing changes from here on: tokens are already made, but later DoubleQuoted tokens
      // become names instead of strings, so in "SET QUOTED_IDENTIFIER ON; SELECT "c" FROM t" the
      // "c" is a column.
      for (const auto& [option, value] : s->options)
        if (option == "quoted_identifier") qi_ = value == "on";
    } else if (first.is("if")) {
      ++pos_;
      // body[0] is the THEN statement and body[1], if present, the ELSE statement; each branch is
      // exactly one statement, so several need BEGIN ... END.
      s->kind = Statement::If;
      s->condition = condition();
      s->body.push_back(statement());
      if (accept("else")) s->body.push_back(statement());
    } else if (first.is("begin")) {
      ++pos_;
      if (accept("tran") || accept("transaction")) {
        s->kind = Statement::BeginTran;
        // A transaction name is skipped and not kept.
        if (isIdentifier(peek())) ++pos_;
      } else {
        s->kind = Statement::Block;
        // Semicolons inside the block are skipped; reaching End before END fails, and the ++pos_
        // after the loop consumes END.
        while (!peek().is("end")) {
          if (peek().kind == Token::End) fail();
          if (acceptSymbol(";")) continue;
          s->body.push_back(statement());
        }
        ++pos_;
      }
    } else if (first.is("commit") || first.is("rollback")) {
      ++pos_;
      s->kind = first.is("commit") ? Statement::Commit : Statement::Rollback;
      // A transaction name is skipped only after TRAN, TRANSACTION or WORK.
      if (accept("tran") || accept("transaction") || accept("work"))
        if (isIdentifier(peek())) ++pos_;
    } else if (first.is("print")) {
      ++pos_;
      s->kind = Statement::Print;
      // The expression to print is kept in the condition field.
      s->condition = scalar();
    } else {
      fail();
    }
    return s;
  }

  void selectStatement(Statement& s) {
    expect("select");
    s.kind = Statement::Select;
    if (accept("distinct"))
      s.distinct = true;
    else
      accept("all");
    if (accept("top")) {
      // Without parentheses TOP takes a constant: "TOP 0 *" is no product.
      bool paren = acceptSymbol("(");
      if (!paren && peek().kind != Token::Number) fail();
      s.top = paren ? scalar() : primary();
      if (paren) expectSymbol(")");
      // TOP ... PERCENT and WITH TIES are refused.
      if (peek().is("percent") || peek().is("with")) fail();
    }
    do {
      SelectItem item;
      // A bare "*" item has no expression; "t.*" keeps only its qualifier.
      if (acceptSymbol("*")) {
        s.items.push_back(std::move(item));
        continue;
      }
      if (isIdentifier(peek()) && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
        item.starQualifier = next().text;
        pos_ += 2;
        s.items.push_back(std::move(item));
        continue;
      }
      // The "alias = expression" form; the alias may also be a string literal.
      if ((isIdentifier(peek()) || peek().kind == Token::String) && peek(1).isSymbol("=")) {
        item.name = next().text;
        item.hasAlias = true;
        ++pos_;
        item.expr = scalar();
      } else {
        size_t start = pos_;
        item.expr = scalar();
        if (accept("as")) {
          if (!isIdentifier(peek()) && peek().kind != Token::String && peek().kind != Token::DoubleQuoted) fail();
          item.name = next().text;
          item.hasAlias = true;
        } else if (isIdentifier(peek()) || peek().kind == Token::String) {
          item.name = next().text;
          item.hasAlias = true;
        } else if (item.expr->kind == Expr::ColumnRef && pos_ == start + 2 * item.expr->names.size() - 1) {
          item.name = item.expr->names.back();
        }
      }
      s.items.push_back(std::move(item));
    } while (acceptSymbol(","));
    // SELECT ... INTO is refused.
    if (peek().is("into")) fail();
    if (accept("from")) {
      s.hasFrom = true;
      s.table = objectName();
      if (accept("as"))
        s.alias = identifier();
      else if (isIdentifier(peek()))
        s.alias = identifier();
      // One table only, with an optional alias; comma lists, joins and table hints fail.
      if (peek().isSymbol(",") || peek().is("join") || peek().is("inner") || peek().is("left") || peek().is("right") ||
          peek().is("cross") || peek().is("full") || peek().is("with"))
        fail();
    }
    if (accept("where")) s.where = condition();
    if (accept("group")) {
      expect("by");
      do s.groupBy.push_back(scalar());
      while (acceptSymbol(","));
    }
    if (accept("having")) s.having = condition();
    if (accept("order")) {
      expect("by");
      do {
        OrderItem o;
        o.expr = scalar();
        if (accept("desc"))
          o.descending = true;
        else
          accept("asc");
        s.orderBy.push_back(std::move(o));
      } while (acceptSymbol(","));
    }
    // UNION, FOR and OPTION after the query are refused.
    if (peek().is("union") || peek().is("for") || peek().is("option")) fail();
  }

  /// inCast: CAST and CONVERT, where a text type without a length means 30 characters.
  SqlType typeName(bool inCast = false) {
    // The type is rebuilt as text, such as "decimal(10,2)", and handed to SqlType::parse; in a
    // cast "CAST(x AS varchar)" becomes "varchar(30)". MAX and a non-number length fail.
    const Token& t = peek();
    if (t.kind != Token::Word && t.kind != Token::BracketName) fail();
    std::string declared = next().text;
    if (inCast && !peek().isSymbol("(") && (t.is("varchar") || t.is("char") || t.is("nvarchar") || t.is("nchar")))
      declared += "(30)";
    if (acceptSymbol("(")) {
      declared += "(";
      if (peek().is("max")) fail();
      if (peek().kind != Token::Number) fail();
      declared += next().text;
      if (acceptSymbol(",")) {
        if (peek().kind != Token::Number) fail();
        declared += "," + next().text;
      }
      expectSymbol(")");
      declared += ")";
    }
    return SqlType::parse(declared);
  }

  void createTable(Statement& s) {
    s.kind = Statement::CreateTable;
    s.table = objectName();
    expectSymbol("(");
    do {
      // A table-level PRIMARY KEY marks columns already declared as key and NOT NULL; a name not
      // yet declared raises 1911. Constraint names are read and discarded.
      if (peek().is("constraint") || peek().is("primary")) {
        if (accept("constraint")) identifier();
        expect("primary");
        expect("key");
        if (!accept("clustered")) accept("nonclustered");
        expectSymbol("(");
        do {
          std::string name = identifier();
          bool found = false;
          for (ColumnDef& c : s.columnDefs)
            if (strcasecmp(c.name.c_str(), name.c_str()) == 0) {
              c.primaryKey = c.notNull = found = true;
            }
          if (!found)
            throw SqlError(1911, 16, 1, "Column name '" + name + "' does not exist in the target table or view.");
          accept("asc");
        } while (acceptSymbol(","));
        expectSymbol(")");
        continue;
      }
      ColumnDef c;
      c.name = identifier();
      c.type = typeName();
      // Column options NULL, NOT NULL, PRIMARY KEY and CONSTRAINT name may repeat in any order;
      // any other word ends the loop, after which only "," or ")" are accepted.
      while (true) {
        if (accept("null")) {
        } else if (peek().is("not") && peek(1).is("null")) {
          pos_ += 2;
          c.notNull = true;
        } else if (accept("primary")) {
          expect("key");
          if (!accept("clustered")) accept("nonclustered");
          c.primaryKey = c.notNull = true;
        } else if (accept("constraint")) {
          identifier();
        } else {
          break;
        }
      }
      s.columnDefs.push_back(std::move(c));
    } while (acceptSymbol(","));
    expectSymbol(")");
  }

  void setStatement(Statement& s) {
    s.kind = Statement::Set;
    // Assigning a variable with SET is refused with 137, since variables cannot be declared.
    if (peek().kind == Token::Variable)
      throw SqlError(137, 15, 1, "Must declare the scalar variable \"" + peek().text + "\".");
    if (accept("transaction")) {
      expect("isolation");
      expect("level");
      std::string level;
      if (accept("read")) {
        if (accept("committed"))
          level = "read committed";
        else if (accept("uncommitted"))
          level = "read uncommitted";
        else
          fail();
      } else if (accept("repeatable")) {
        expect("read");
        level = "repeatable read";
      } else if (accept("serializable")) {
        level = "serializable";
      } else if (accept("snapshot")) {
        level = "snapshot";
      } else {
        fail();
      }
      s.options.emplace_back("transaction isolation level", level);
      return;
    }
    // Several options may share one value: "SET ANSI_NULLS, QUOTED_IDENTIFIER ON" yields two
    // pairs, each with "on". The value is lower-cased, and a minus before a number becomes part of
    // it, as in "-1".
    std::vector<std::string> names;
    do {
      if (peek().kind != Token::Word) fail();
      names.push_back(lower(next().text));
    } while (acceptSymbol(","));
    std::string value;
    const Token& v = peek();
    if (v.kind == Token::Word || v.kind == Token::Number || v.kind == Token::String)
      value = lower(next().text);
    else if (v.isSymbol("-") && peek(1).kind == Token::Number) {
      ++pos_;
      value = "-" + next().text;
    } else
      fail();
    for (auto& n : names) s.options.emplace_back(n, value);
  }

  // Conditions: OR, AND, NOT and predicates.
  ExprPtr condition() {
    // OR binds loosest, then AND, then NOT; each is left-associative, so "a OR b OR c" becomes
    // OR(OR(a, b), c).
    ExprPtr left = conjunction();
    while (peek().is("or")) {
      int line = next().line;
      left = binary("OR", std::move(left), conjunction(), line);
    }
    return left;
  }
  ExprPtr conjunction() {
    ExprPtr left = negation();
    while (peek().is("and")) {
      int line = next().line;
      left = binary("AND", std::move(left), negation(), line);
    }
    return left;
  }
  ExprPtr negation() {
    if (peek().is("not")) {
      auto e = std::make_unique<Expr>();
      e->line = next().line;
      e->kind = Expr::Unary;
      e->op = "NOT";
      // NOT recurses, so "NOT NOT x" nests two Unary nodes.
      e->args.push_back(negation());
      return e;
    }
    return predicate();
  }
  static ExprPtr binary(const char* op, ExprPtr a, ExprPtr b, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Binary;
    e->op = op;
    e->line = line;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
  }
  ExprPtr predicate() {
    if (peek().is("exists")) fail();
    // Tries a comparison on a scalar first, so "(a + 1) > 2" works; if that throws, the cursor is
    // rewound and the parenthesis is read as a grouped condition, so errors from the first attempt
    // are dropped and the second attempt reports its own.
    if (peek().isSymbol("(")) {
      // Either a parenthesised condition or a scalar expression that starts with "(".
      size_t saved = pos_;
      try {
        ExprPtr e = predicateOnScalar();
        return e;
      } catch (const SqlError&) {
        pos_ = saved;
      }
      ++pos_;
      ExprPtr inner = condition();
      expectSymbol(")");
      return inner;
    }
    return predicateOnScalar();
  }
  ExprPtr predicateOnScalar() {
    ExprPtr left = scalar();
    const Token& t = peek();
    static const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    // Operators are normalised before the node is built: "!=" becomes "<>", "!<" becomes ">=" and
    // "!>" becomes "<=".
    for (const char* op : comparisons)
      if (t.isSymbol(op)) {
        int line = next().line;
        std::string o = op;
        if (o == "!=") o = "<>";
        if (o == "!<") o = ">=";
        if (o == "!>") o = "<=";
        auto e = binary("=", std::move(left), scalar(), line);
        e->op = o;
        return e;
      }
    auto e = std::make_unique<Expr>();
    e->line = t.line;
    if (accept("is")) {
      e->kind = Expr::IsNull;
      e->negated = accept("not");
      expect("null");
      e->args.push_back(std::move(left));
      return e;
    }
    bool negated = false;
    // NOT is taken here only in front of IN, BETWEEN or LIKE, and is stored as the node's negated
    // flag.
    if (peek().is("not") && (peek(1).is("in") || peek(1).is("between") || peek(1).is("like"))) {
      ++pos_;
      negated = true;
    }
    e->negated = negated;
    // args[0] is the tested value and the rest the list; a subquery is refused.
    if (accept("in")) {
      e->kind = Expr::InList;
      e->args.push_back(std::move(left));
      expectSymbol("(");
      if (peek().is("select")) fail();
      do e->args.push_back(scalar());
      while (acceptSymbol(","));
      expectSymbol(")");
      return e;
    }
    // The bounds are scalars, which never consume AND, so "x BETWEEN 1 AND 2 AND y = 1" splits
    // correctly.
    if (accept("between")) {
      e->kind = Expr::Between;
      e->args.push_back(std::move(left));
      e->args.push_back(scalar());
      expect("and");
      e->args.push_back(scalar());
      return e;
    }
    if (accept("like")) {
      e->kind = Expr::Like;
      e->args.push_back(std::move(left));
      e->args.push_back(scalar());
      if (peek().is("escape")) fail();
      return e;
    }
    // A NOT not followed by IN, BETWEEN or LIKE fails at the current token; a bare scalar fails at
    // the next token, or the last one read when the batch has ended.
    if (negated) fail();
    // A bare scalar where a condition belongs.
    fail(peek().kind == Token::End ? t_[pos_ - 1] : peek());
  }

  // Scalar expressions: + - (binary), * / %, unary, primaries.
  ExprPtr scalar() {
    // + and - bind looser than * / % and associate to the left: "1 - 2 - 3" is (1 - 2) - 3.
    ExprPtr left = term();
    while (peek().isSymbol("+") || peek().isSymbol("-")) {
      const Token& op = next();
      left = binary(op.text.c_str(), std::move(left), term(), op.line);
    }
    return left;
  }
  ExprPtr term() {
    ExprPtr left = unary();
    while (peek().isSymbol("*") || peek().isSymbol("/") || peek().isSymbol("%")) {
      const Token& op = next();
      left = binary(op.text.c_str(), std::move(left), unary(), op.line);
    }
    return left;
  }
  ExprPtr unary() {
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
      const Token& op = next();
      ExprPtr operand = unary();
      // A sign is folded into a numeric literal: "-5" becomes the literal -5 with text "-5". Both
      // i and r are negated because the literal's kind decides which one is read; unary plus on a
      // literal returns it unchanged.
      if (operand->kind == Expr::Literal &&
          (operand->literal.kind == Value::Integer || operand->literal.kind == Value::Real)) {
        if (op.text == "-") {
          operand->literal.i = -operand->literal.i;
          operand->literal.r = -operand->literal.r;
          operand->literalText = "-" + operand->literalText;
        }
        return operand;
      }
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Unary;
      e->op = op.text;
      e->line = op.line;
      e->args.push_back(std::move(operand));
      return e;
    }
    return primary();
  }
  ExprPtr primary() {
    const Token& t = peek();
    auto e = std::make_unique<Expr>();
    e->line = t.line;
    if (t.kind == Token::Number) {
      ++pos_;
      e->kind = Expr::Literal;
      e->literalText = t.text;
      // Counts digits of the mantissa after leading zeros; without an exponent more than 15 is
      // refused, so "0.1234567890123456" (16 digits) raises 50000. Text without a dot or exponent
      // becomes an integer through strtoll, anything else a double.
      size_t significant = 0;
      for (char c : t.text.substr(0, t.text.find_first_of("eE")))
        if (std::isdigit(uint8_t(c)) && (significant > 0 || c != '0')) ++significant;
      if (significant > 15 && t.text.find_first_of("eE") == std::string::npos)
        throw SqlError(50000, 16, 1,
                       "tds-test-server keeps numbers as 64-bit integers or doubles and cannot hold "
                       "the exact value " +
                           t.text + ".");
      if (t.text.find_first_of(".eE") == std::string::npos) {
        e->literal = Value::integer(std::strtoll(t.text.c_str(), nullptr, 10));
      } else {
        e->literal = Value::real(std::strtod(t.text.c_str(), nullptr));
      }
      return e;
    }
    // With QUOTED_IDENTIFIER off, double-quoted text is a string literal; unicode records the N
    // prefix.
    if (t.kind == Token::String || t.kind == Token::NString || (t.kind == Token::DoubleQuoted && !qi_)) {
      ++pos_;
      e->kind = Expr::Literal;
      e->literal = Value::text(t.text);
      e->unicode = t.kind == Token::NString;
      return e;
    }
    // NULL is a Literal whose value is left default-constructed.
    if (t.is("null")) {
      ++pos_;
      e->kind = Expr::Literal;
      return e;
    }
    if (t.kind == Token::Variable) {
      // Only @@ system variables are known; a local variable raises 137. Names are lower-cased, so
      // @@ROWCOUNT becomes @@rowcount.
      if (t.text.rfind("@@", 0) != 0)
        throw SqlError(137, 15, 2, "Must declare the scalar variable \"" + t.text + "\".");
      ++pos_;
      e->kind = Expr::Variable;
      e->names.push_back(lower(t.text));
      return e;
    }
    if (t.isSymbol("(")) {
      // Parentheses make no node: the inner expression is returned and e is discarded. A subquery
      // is refused.
      ++pos_;
      if (peek().is("select")) fail();
      ExprPtr inner = scalar();
      expectSymbol(")");
      return inner;
    }
    if (t.is("cast")) {
      ++pos_;
      expectSymbol("(");
      // CAST keeps its operand in args[0]; CONVERT below reads the type first and keeps an
      // optional numeric style in literalText.
      e->kind = Expr::Cast;
      e->args.push_back(scalar());
      expect("as");
      e->castType = typeName(true);
      expectSymbol(")");
      return e;
    }
    if (t.is("convert")) {
      ++pos_;
      expectSymbol("(");
      e->kind = Expr::Cast;
      e->castType = typeName(true);
      expectSymbol(",");
      e->args.push_back(scalar());
      if (acceptSymbol(",")) {
        if (peek().kind != Token::Number) fail();
        e->literalText = next().text;  // the style
      }
      expectSymbol(")");
      return e;
    }
    if (t.is("current_timestamp")) {
      // CURRENT_TIMESTAMP becomes the function getdate with no arguments.
      ++pos_;
      e->kind = Expr::Function;
      e->op = "getdate";
      return e;
    }
    if (t.is("case")) fail();
    // A word or bracketed name directly followed by "(" is a call; reserved words may not be
    // called, except LEFT and RIGHT. The name is lower-cased; "(*)" is stored as the name "*", and
    // DISTINCT sets the flag.
    if ((t.kind == Token::Word || t.kind == Token::BracketName) && peek(1).isSymbol("(")) {
      if (t.kind == Token::Word && isReservedWord(t.text) && !t.is("left") && !t.is("right")) fail();
      e->kind = Expr::Function;
      e->op = lower(next().text);
      ++pos_;
      if (acceptSymbol(")")) return e;
      if (peek().isSymbol("*") && peek(1).isSymbol(")")) {
        pos_ += 2;
        e->names.push_back("*");
        return e;
      }
      if (accept("distinct"))
        e->distinct = true;
      else
        accept("all");
      do e->args.push_back(scalar());
      while (acceptSymbol(","));
      expectSymbol(")");
      return e;
    }
    if (isIdentifier(t)) {
      e->kind = Expr::ColumnRef;
      e->names.push_back(next().text);
      // A dot is consumed only when an identifier follows; at most four parts are allowed.
      while (peek().isSymbol(".") && isIdentifier(peek(1))) {
        ++pos_;
        e->names.push_back(next().text);
      }
      if (e->names.size() > 4) fail();
      return e;
    }
    fail();
  }
};

}  // namespace

// Lexer errors (105, 113) are thrown before any parsing, so they too leave the whole batch unrun.
std::vector<StatementPtr> parseBatch(const std::string& sql, bool quotedIdentifier) {
  std::vector<Token> tokens = tokenize(sql);
  Parser parser(std::move(tokens), quotedIdentifier);
  return parser.batch();
}
