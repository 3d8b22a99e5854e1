-- Import templates: how a source's columns feed a table, saved by name for each table and
-- shared by every workstation. DEFINITION holds the mapping as JSON.

CREATE TABLE MODELEIMPORT (
    TABLECIBLE  VARCHAR(31) NOT NULL,
    NOM         VARCHAR(60) NOT NULL,
    DEFINITION  BLOB SUB_TYPE 1,
    CONSTRAINT PK_MODELEIMPORT PRIMARY KEY (TABLECIBLE, NOM)
);
