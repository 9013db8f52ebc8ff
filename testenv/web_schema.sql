-- Web database of the on-line sign-on service, as the office program uses it (MariaDB / MySQL).
-- Loads into the current database, whatever its name; the loader chooses it (mariadb.sh uses "stravne",
-- tests a database of their own). Needs a sql_mode without ONLY_FULL_GROUP_BY and without ANSI_QUOTES
-- or NO_BACKSLASH_ESCAPES (MariaDB's default): the program groups "select *" by a few columns, writes
-- string literals in double quotes and relies on the backslash escape.
-- InnoDB everywhere so that START TRANSACTION ... commit is all or nothing. Every row carries the school ICO.
-- Keys are plain indexes, not unique ones, where the program deletes and inserts by them itself.

ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;

DROP PROCEDURE IF EXISTS jidelnicek_dopln;
DROP TABLE IF EXISTS skola, zmeny, zaci, prehled, objed, uhrady, jidelnicek;

-- One row per school; the web service stamps poslzmena at every sign-on or sign-off,
-- the change import stamps precteno, the upload stamps ZAPSANO.
CREATE TABLE skola (
  ICO varchar(8) NOT NULL PRIMARY KEY,
  poslzmena datetime NULL,
  precteno datetime NULL,
  ZAPSANO datetime NULL,
  STOP_OD varchar(5) NULL,
  STOP_DO varchar(5) NULL,
  VYLUKA_OD date NULL,
  VYLUKA_DO date NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Sign-ons and sign-offs made on the web; unread while precteno is NULL.
-- OBJ_P / OBJ_N: order value before / after the change, "0" none, "1" to "4".
-- JIDLO is wider than the canteen's meal column: the change protocol must cope with longer meal texts.
CREATE TABLE zmeny (
  ident int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ICO varchar(8) NULL,
  ID varchar(10) NULL,
  JIDLO varchar(20) NULL,
  SKUPINA varchar(10) NULL,
  dentx varchar(30) NULL,
  OBJ_P varchar(1) NULL,
  OBJ_N varchar(1) NULL,
  DATUM date NULL,
  DATCAS datetime NULL,
  TYP varchar(1) NULL,
  precteno datetime NULL,
  KEY zmeny_ico_precteno (ICO, precteno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Diners; a diner is ICO plus ID.
CREATE TABLE zaci (
  ICO varchar(8) NULL,
  ID int NULL,
  JMENO varchar(40) NULL,
  TRIDA varchar(10) NULL,
  SKUPINA varchar(10) NULL,
  HESLO varchar(20) NULL,
  KEY zaci_ico_id (ICO, ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- History of servings, replaced per school by every upload.
CREATE TABLE prehled (
  ICO varchar(8) NULL,
  ID varchar(10) NULL,
  JIDLO varchar(10) NULL,
  DATUM date NULL,
  JINE varchar(10) NULL,
  STAV varchar(10) NULL,
  dentx varchar(30) NULL,
  TEXT_A varchar(30) NULL,
  TEXT_B varchar(30) NULL,
  KEY prehled_ico_datum (ICO, DATUM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Orders, replaced per school by every upload; DATUM_UZ is the ordering deadline of the day,
-- DATUM_UZ2 the day before it.
CREATE TABLE objed (
  ICO varchar(8) NULL,
  ID varchar(10) NULL,
  JIDLO varchar(10) NULL,
  DATUM date NULL,
  JINE varchar(10) NULL,
  OBJ varchar(10) NULL,
  dentx varchar(30) NULL,
  TEXT_A varchar(30) NULL,
  DATUM_UZ date NULL,
  DATUM_UZ2 date NULL,
  KEY objed_ico_datum (ICO, DATUM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payments, replaced per school by every upload.
CREATE TABLE uhrady (
  ICO varchar(8) NULL,
  ID varchar(10) NULL,
  MESIC varchar(2) NULL,
  ROK varchar(4) NULL,
  CASTKA decimal(10,2) NULL,
  DAT_UHRADY date NULL,
  UHRAZENO decimal(10,2) NULL,
  KEY uhrady_ico (ICO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Menus; a menu row is ICO, DATUM and JIDLO.
CREATE TABLE jidelnicek (
  ICO varchar(8) NULL,
  DATUM date NULL,
  JIDLO varchar(10) NULL,
  TEXT_A varchar(100) NULL,
  TEXT_B varchar(100) NULL,
  TEXT_C varchar(100) NULL,
  TEXT_D varchar(100) NULL,
  ALERGEN_A varchar(50) NULL,
  ALERGEN_B varchar(50) NULL,
  ALERGEN_C varchar(50) NULL,
  ALERGEN_D varchar(50) NULL,
  KEY jidelnicek_ico_datum_jidlo (ICO, DATUM, JIDLO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Completes the school's menus after an upload: every NULL text or allergen of the school's menu rows
-- becomes the empty text, so the web service can show every row without NULL checks. Rows of other
-- schools are not touched. Returns no result. One statement, so loading needs no client DELIMITER;
-- the columns are qualified because the parameter ico would otherwise shadow the column ICO.
CREATE PROCEDURE jidelnicek_dopln(ico varchar(8))
  MODIFIES SQL DATA
  UPDATE jidelnicek
     SET jidelnicek.TEXT_A = COALESCE(jidelnicek.TEXT_A, ''), jidelnicek.TEXT_B = COALESCE(jidelnicek.TEXT_B, ''),
         jidelnicek.TEXT_C = COALESCE(jidelnicek.TEXT_C, ''), jidelnicek.TEXT_D = COALESCE(jidelnicek.TEXT_D, ''),
         jidelnicek.ALERGEN_A = COALESCE(jidelnicek.ALERGEN_A, ''), jidelnicek.ALERGEN_B = COALESCE(jidelnicek.ALERGEN_B, ''),
         jidelnicek.ALERGEN_C = COALESCE(jidelnicek.ALERGEN_C, ''), jidelnicek.ALERGEN_D = COALESCE(jidelnicek.ALERGEN_D, '')
   WHERE jidelnicek.ICO = ico;
