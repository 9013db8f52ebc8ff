-- Canteen database for tests and the demo: tables in schema dba standing in for the six interface views.
-- DATCAS is kept by the fixtures' own statements (they set it explicitly); there are no triggers.
CREATE SCHEMA dba
GO
CREATE TABLE dba.kqzaci (ident int NOT NULL PRIMARY KEY, id int NULL, jmeno varchar(40) NULL, trida varchar(10) NULL,
  skupina varchar(10) NULL, heslo varchar(20) NULL, PRECTENO datetime NULL, DATCAS datetime NULL)
CREATE TABLE dba.kqprehled (ID varchar(10) NULL, jidlo varchar(10) NULL, DATUM datetime NULL, JINE varchar(10) NULL, STAV varchar(10) NULL)
CREATE TABLE dba.kqobjed (ID varchar(10) NULL, jidlo varchar(10) NULL, DATUM datetime NULL, JINE varchar(10) NULL, OBJ varchar(10) NULL)
CREATE TABLE dba.kquhrady (ID varchar(10) NULL, mesic int NULL, rok int NULL, castka decimal(10,2) NULL, DAT_UHRADY datetime NULL, uhrazeno decimal(10,2) NULL)
CREATE TABLE dba.kqjidelnicek (ident int NOT NULL PRIMARY KEY, DATUM datetime NULL, jidlo varchar(10) NULL,
  TEXT_A varchar(100) NULL, TEXT_B varchar(100) NULL, TEXT_C varchar(100) NULL, TEXT_D varchar(100) NULL,
  ALERGEN_A varchar(50) NULL, ALERGEN_B varchar(50) NULL, ALERGEN_C varchar(50) NULL, ALERGEN_D varchar(50) NULL,
  PRECTENO datetime NULL, DATCAS datetime NULL)
CREATE TABLE dba.kqzmeny (ICO varchar(8) NULL, ID varchar(10) NULL, DATUM datetime NULL, SKUPINA varchar(10) NULL, JIDLO varchar(10) NULL,
  OBJ_P varchar(1) NULL, OBJ_N varchar(1) NULL, DATCAS datetime NULL, TYP char(1) NULL)
GO
