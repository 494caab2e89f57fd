-- What a PostgreSQL database needs besides host/fiscal/schema.sql for the queries to run as they
-- do on SQLite: ROUND of a double precision amount to a number of places (half away from zero).
CREATE OR REPLACE FUNCTION ROUND(DOUBLE PRECISION, INTEGER) RETURNS DOUBLE PRECISION
  LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE
  AS 'SELECT pg_catalog.round($1::pg_catalog.numeric, $2)::double precision';
