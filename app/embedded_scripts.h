// The SQL scripts compiled into the program (generated from host/fiscal/schema.sql and sample/).
#pragma once

extern const char* const kEmbeddedSchemaSql;
extern const char* const kEmbeddedSampleSql;
extern const char* const kEmbeddedPostgresSchemaSql;
extern const char* const kEmbeddedStatesSql;
