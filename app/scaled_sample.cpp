// The generated database of many establishments (see scaled_sample.h).
#include "app/scaled_sample.h"

#include <stdexcept>

#include "app/sample_database.h"
#include "host/db/database.h"
#include "host/db/run_snapshot.h"
#include "host/render/temp_file.h"

// Generates a database of any number of establishments, with twelve months of 2020 for each, for
// volume rather than realism. ScaledSampleSql returns one script in which only the establishment
// count varies; every other figure follows from row numbers by modular arithmetic, with no random
// source, so equal counts give equal rows. WriteScaledSampleDatabase runs it after the schema, in
// a temporary file that takes its final name at the end. The script relies on that order: it
// creates its own working tables but expects the fiscal ones to exist.
std::string ScaledSampleSql(int establishments) {
  // The recursive query starts from row 1 before it tests the limit, so a count of zero or less
  // would still produce one establishment. The check makes such a count an error instead.
  if (establishments < 1) throw std::invalid_argument("ScaledSampleSql: no establishments");
  // The first literal stops inside the recursive query and the second begins with the parenthesis
  // that closes it. Companies hold 20 establishments: I = 21 is establishment 1 of company 2. For
  // I = 1 in January there are 900 + 42 = 942 entries over 40 + 10 = 50 CFOPs. Its entry X = 0 is
  // worth 14800 cents; at 18 percent, (14800 * 18 + 50) / 100 gives 2664, stored as 26.64. R's
  // 1,100 rows must cover the largest period (900 + 200), and the 91 CFOPs the largest spread (40
  // + 40).
  return R"(
BEGIN;
INSERT INTO ESTADO (SIGLAESTADO, NOMEESTADO, ESTADOBRASIL) VALUES
  ('BA', 'BAHIA', '1'), ('MG', 'MINAS GERAIS', '1'), ('PR', 'PARANÁ', '1'),
  ('RJ', 'RIO DE JANEIRO', '1'), ('RS', 'RIO GRANDE DO SUL', '1'), ('SC', 'SANTA CATARINA', '1'),
  ('SP', 'SÃO PAULO', '1'), ('EX', 'EXTERIOR', '0');
INSERT INTO CONTADOR (CODIGOCONT, NOMECONT, CRC) VALUES (1, 'ANA PAULA FERREIRA', 'RS-045678/O-2');

CREATE TEMP TABLE BENCH_ESTAB AS
WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < )" +
         std::to_string(establishments) + R"()
SELECT I, 1 + (I - 1) / 20 AS CODIGOEMPRESA, 1 + (I - 1) % 20 AS CODIGOESTAB FROM N;

INSERT INTO EMPRESA (CODIGOEMPRESA, NOMEEMPRESA, NOMERESPONSAVEL)
SELECT DISTINCT CODIGOEMPRESA, 'EMPRESA GAÚCHA ' || CODIGOEMPRESA || ' LTDA', 'JOÃO DA SILVA'
FROM BENCH_ESTAB;

INSERT INTO ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, TIPOINSCR, INSCRFEDERAL, INSCRESTAD,
                   DATAINICIOATIV, DATAENCERATIV, SIGLAESTADO, ENDERECO, MUNICIPIO)
SELECT CODIGOEMPRESA, CODIGOESTAB, 'COMÉRCIO DE ALIMENTOS SÃO JOÃO - FILIAL ' || I, 1,
       printf('%08d%04d%02d', CODIGOEMPRESA * 1000 + 7, CODIGOESTAB, I % 100),
       printf('%010d', 960000000 + I), '2015-03-01', NULL, 'RS',
       'AV. BORGES DE MEDEIROS, ' || I, 'PORTO ALEGRE'
FROM BENCH_ESTAB;

INSERT INTO OPCAOICMSRS (CODIGOEMPRESA, CODIGOESTAB, DATAICMSRS, APURAICMSRS, REGIMEAPURACAO,
                         TIPOESTABELECIMENTO)
SELECT CODIGOEMPRESA, CODIGOESTAB, '2015-03-01', '1', 1, 1 + I % 3 FROM BENCH_ESTAB;

CREATE TEMP TABLE BENCH_PERIODO AS
WITH RECURSIVE MES(M) AS (SELECT 1 UNION ALL SELECT M + 1 FROM MES WHERE M < 12)
SELECT E.I, E.CODIGOEMPRESA, E.CODIGOESTAB, MES.M AS MES,
       DATE('2020-01-01', '+' || (MES.M - 1) || ' months') AS DATAINICIAL,
       DATE('2020-01-01', '+' || MES.M || ' months', '-1 day') AS DATAFINAL,
       printf('2020-%02d-', MES.M) AS MESTEXTO
FROM BENCH_ESTAB E CROSS JOIN MES;

INSERT INTO PERIODOAPURADOFIS (CODIGOEMPRESA, CODIGOESTAB, TIPOIMPOSTO, DATAINICIAL, DATAFINAL)
SELECT CODIGOEMPRESA, CODIGOESTAB, 1, DATAINICIAL, DATAFINAL FROM BENCH_PERIODO;

CREATE TEMP TABLE BENCH_CFOPBASE (CODIGO TEXT, DESCR TEXT);
INSERT INTO BENCH_CFOPBASE VALUES
  ('1102', 'Compra para comercialização'),
  ('1403', 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária'),
  ('1556', 'Compra de material para uso ou consumo'),
  ('2102', 'Compra para comercialização'),
  ('2556', 'Compra de material para uso ou consumo'),
  ('3102', 'Compra para comercialização'),
  ('5102', 'Venda de mercadoria adquirida ou recebida de terceiros'),
  ('5102001', 'Venda de mercadoria adquirida ou recebida de terceiros a consumidor final com pagamento por meio de cartão de crédito ou de débito'),
  ('5405', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído'),
  ('6102', 'Venda de mercadoria adquirida ou recebida de terceiros'),
  ('6108', 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte'),
  ('6403', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituto'),
  ('7102', 'Venda de mercadoria adquirida ou recebida de terceiros');

-- Rates in percent (whole numbers): the amounts are worked out in whole cents.
CREATE TEMP TABLE BENCH_MODELO (K INTEGER, ORIGEM TEXT, CFOP TEXT, UF TEXT, CONTA TEXT,
                                TRIBUTADA INTEGER, ALIQ INTEGER, ISENTA INTEGER,
                                FATORST INTEGER, ALIQST INTEGER, PDIFAL INTEGER, PFCP INTEGER);
INSERT INTO BENCH_MODELO VALUES
  (0, 'A', '1102', 'RS', '1.1.3.01', 1, 18, 0, 0, 0, 0, 0),
  (1, 'A', '2102', 'SC', '1.1.3.01', 1, 12, 0, 0, 0, 0, 0),
  (2, 'A', '1403', 'RS', '1.1.3.02', 0, 0, 0, 130, 18, 0, 0),
  (3, 'A', '2556', 'SP', '3.1.2.05', 1, 12, 0, 0, 0, 6, 0),
  (4, 'A', '3102', NULL, '1.1.3.03', 1, 18, 0, 0, 0, 0, 0),
  (5, 'A', '1556', 'RS', '3.1.2.05', 0, 0, 0, 0, 0, 0, 0),
  (6, 'B', '5102', 'RS', '4.1.1.01', 1, 18, 0, 0, 0, 0, 0),
  (7, 'B', '6102', 'SC', '4.1.1.01', 1, 12, 0, 0, 0, 0, 0),
  (8, 'B', '6108', 'MG', '4.1.1.03', 1, 12, 0, 0, 0, 6, 2),
  (9, 'B', '5405', 'RS', '4.1.1.02', 0, 0, 0, 0, 0, 0, 0),
  (10, 'B', '6403', 'PR', '4.1.1.02', 1, 12, 0, 130, 17, 0, 0),
  (11, 'B', '7102', NULL, '4.1.1.04', 0, 0, 1, 0, 0, 0, 0),
  (12, 'B', '5102001', 'RS', '4.1.1.01', 1, 18, 0, 0, 0, 0, 0);

-- The days of an entry: "01" to "28".
CREATE TEMP TABLE BENCH_DIA AS
WITH RECURSIVE D(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM D WHERE N < 27)
SELECT N, printf('%02d', N + 1) AS DIA FROM D;

-- 91 CFOPs: C = variant * 13 + model; a variant after the first is a sub-code of the model's CFOP.
CREATE TEMP TABLE BENCH_CFOP AS
WITH RECURSIVE V(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM V WHERE N < 6)
SELECT V.N * 13 + M.K AS C, M.K,
       CASE WHEN V.N = 0 THEN M.CFOP
            ELSE SUBSTR(M.CFOP, 1, 4) || printf('%03d', V.N + CASE WHEN LENGTH(M.CFOP) > 4
                                                                  THEN 1 ELSE 100 END)
       END AS CODIGO,
       CASE WHEN V.N = 0 THEN B.DESCR ELSE B.DESCR || ' - operação ' || V.N END AS DESCR
FROM V CROSS JOIN BENCH_MODELO M JOIN BENCH_CFOPBASE B ON B.CODIGO = M.CFOP;
INSERT INTO CFOP (CODIGOCFOP, DESCRCFOP) SELECT CODIGO, DESCR FROM BENCH_CFOP ORDER BY C;

-- A period holds 900 to 1,100 entries over its first 40 to 80 CFOPs, made period by period in key
-- order (the periods outside, so each index grows at its end). Amounts in whole cents, rounded
-- half up, stored in reais: no rounding function runs for each row.
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
                     CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS,
                     SIGLAESTADO, BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP)
WITH RECURSIVE R(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM R WHERE X < 1099),
L AS (
  SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.MES, R.X, M.*, F.CODIGO, P.MESTEXTO || D.DIA AS DATA,
         (100 + (P.I * 31 + P.MES * 17 + R.X * 13) % 5000) * 100 + R.X * 37 AS VC
  FROM BENCH_PERIODO P
  CROSS JOIN R
  JOIN BENCH_CFOP F ON F.C = R.X % (40 + (P.I * 7 + P.MES * 3) % 41)
  JOIN BENCH_MODELO M ON M.K = F.K
  JOIN BENCH_DIA D ON D.N = (R.X * 3) % 28
  WHERE R.X < 900 + (P.I * 13 + P.MES * 29) % 201),
C AS (SELECT L.*, CASE WHEN TRIBUTADA = 1 THEN (VC * ALIQ + 50) / 100 ELSE 0 END AS ICMS FROM L)
SELECT CODIGOEMPRESA, CODIGOESTAB, MES * 10000 + X, DATA, ORIGEM, CODIGO, CONTA, VC / 100.0,
       CASE WHEN TRIBUTADA = 1 THEN VC / 100.0 ELSE 0 END,
       ICMS / 100.0,
       CASE WHEN ISENTA = 1 THEN VC / 100.0 ELSE 0 END,
       CASE WHEN TRIBUTADA = 0 AND ISENTA = 0 THEN VC / 100.0 ELSE 0 END,
       UF, (VC * FATORST + 50) / 100 / 100.0,
       CASE WHEN FATORST > 0 THEN ((VC * FATORST * ALIQST + 5000) / 10000 - ICMS) / 100.0
            ELSE 0 END,
       (VC * PDIFAL + 50) / 100 / 100.0, (VC * PFCP + 50) / 100 / 100.0
FROM C;

CREATE TEMP TABLE BENCH_APURACAO AS
SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.I, P.MES, P.DATAINICIAL, P.DATAFINAL,
       COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORICMS END), 2), 0) AS DEBITO,
       COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.VALORICMS END), 2), 0) AS CREDITO,
       COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORCONTABIL END), 2), 0)
         AS FATURAMENTO,
       COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORICMSST END), 2), 0) AS ST
FROM BENCH_PERIODO P
LEFT JOIN LCTOFIS L ON L.CODIGOEMPRESA = P.CODIGOEMPRESA AND L.CODIGOESTAB = P.CODIGOESTAB
                   AND L.DATALCTOFIS BETWEEN P.DATAINICIAL AND P.DATAFINAL
GROUP BY P.CODIGOEMPRESA, P.CODIGOESTAB, P.MES;

CREATE TEMP TABLE BENCH_LINHA (CLASSIF INTEGER, CODIGO INTEGER, SEQ TEXT, DESCRICAO TEXT);
INSERT INTO BENCH_LINHA VALUES
  (1, 1100, NULL, 'DÉBITO DO IMPOSTO'),
  (1, 1101, '1', '(+) Por saídas com débito do imposto'),
  (1, 1102, '2', '(+) Outros débitos'),
  (1, 1103, '3', '(+) Estornos de créditos'),
  (1, 1104, '4', '(=) Subtotal'),
  (2, 1200, NULL, 'CRÉDITO DO IMPOSTO'),
  (2, 1201, '5', '(+) Por entradas com crédito do imposto'),
  (2, 1202, '6', '(+) Outros créditos'),
  (2, 1203, '7', '(+) Estornos de débitos'),
  (2, 1204, '8', '(=) Subtotal'),
  (2, 1205, '9', '(+) Saldo credor do período anterior'),
  (2, 1206, '10', '(=) Total'),
  (3, 1300, NULL, 'APURAÇÃO DOS SALDOS'),
  (3, 1301, '11', '(=) Saldo devedor (débito menos crédito)'),
  (3, 1302, '12', '(-) Deduções'),
  (3, 1303, '13', '(=) Imposto a recolher'),
  (3, 1304, '14', '(=) Saldo credor (crédito menos débito) a transportar para o período seguinte'),
  (4, 1400, NULL, 'INFORMAÇÕES COMPLEMENTARES'),
  (4, 1401, '15', 'Faturamento do período'),
  (4, 1416, '16', 'Número de empregados');

INSERT INTO APURACAOICMS (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, CLASSIF, CODIGO,
                          SEQ, DESCRICAO, VALOR)
SELECT A.CODIGOEMPRESA, A.CODIGOESTAB, A.DATAINICIAL, A.DATAFINAL, N.CLASSIF, N.CODIGO, N.SEQ,
       N.DESCRICAO,
       CASE N.CODIGO
         WHEN 1101 THEN A.DEBITO WHEN 1104 THEN A.DEBITO
         WHEN 1201 THEN A.CREDITO WHEN 1204 THEN A.CREDITO WHEN 1206 THEN A.CREDITO
         WHEN 1301 THEN MAX(A.DEBITO - A.CREDITO, 0) WHEN 1303 THEN MAX(A.DEBITO - A.CREDITO, 0)
         WHEN 1304 THEN MAX(A.CREDITO - A.DEBITO, 0)
         WHEN 1401 THEN A.FATURAMENTO
         WHEN 1416 THEN 5 + A.I % 40
         ELSE 0
       END
FROM BENCH_APURACAO A CROSS JOIN BENCH_LINHA N;

INSERT INTO ICMSRECOLHER (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, ORDEM,
                          DATAVENCIMENTO, VALORPROPRIO, VALORST)
SELECT CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, 1, DATE(DATAFINAL, '+12 days'),
       MAX(DEBITO - CREDITO, 0), ST
FROM BENCH_APURACAO WHERE DEBITO > CREDITO OR ST > 0;

INSERT INTO DEBITOVENCIDO (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, DIAVENCIMENTO,
                           VALORPROPRIO)
SELECT CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, 5 + I % 20, 100 + I * 1.25
FROM BENCH_PERIODO WHERE I % 25 = 0 AND MES IN (3, 9);

INSERT INTO CONTROLELIVROOBS (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, DATAFINAL, SEQ,
                              TEXTO)
SELECT CODIGOEMPRESA, CODIGOESTAB, 6, DATAINICIAL, DATAFINAL, 1,
       'Débitos de ICMS vencidos não recolhidos no prazo, incluídos no pedido de parcelamento protocolado na Receita Estadual sob o número 2020/' || I || ', aguardando deferimento.' || char(10) || 'Sem outras ocorrências no período.'
FROM BENCH_PERIODO WHERE I % 10 = 0 AND MES IN (3, 12);

INSERT INTO CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, FOLHAFINAL,
                           TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL)
SELECT CODIGOEMPRESA, CODIGOESTAB, 6, CASE WHEN I % 5 = 0 THEN '1;7' END,
       CASE WHEN I % 7 = 0 THEN 20 ELSE 500 END, 'Folha', CASE WHEN I % 2 = 0 THEN '1' ELSE '0' END,
       CASE WHEN I % 3 = 0 THEN '1' ELSE '0' END, 1 + I % 4, 1
FROM BENCH_ESTAB;

DROP TABLE BENCH_ESTAB;
DROP TABLE BENCH_PERIODO;
DROP TABLE BENCH_MODELO;
DROP TABLE BENCH_CFOP;
DROP TABLE BENCH_CFOPBASE;
DROP TABLE BENCH_DIA;
DROP TABLE BENCH_APURACAO;
DROP TABLE BENCH_LINHA;
COMMIT;
)";
}

// Follows the same temporary-file steps as WriteSampleDatabase, but loads with journalling off and
// sets the write-ahead log last. An exception from any step leaves the function before Commit, so
// a partly filled database never takes the name in path. The count is checked only for being at
// least 1; the upper limit of 100000 belongs to the sample-db command, and other callers have to
// choose their own. Size grows in proportion: each establishment adds between 10,800 and 13,200
// entries.
void WriteScaledSampleDatabase(const std::string& path, int establishments) {
  // Built before the temporary file is created, so a rejected count throws without touching the
  // disk. The string stays small whatever the count, because the rows are multiplied by the SQL
  // engine and not here.
  const std::string data = ScaledSampleSql(establishments);
  // Declared outside the block below, because it has to outlive the database object and still be
  // there for Commit.
  livro::TempFile temp(path);
  // Only the temporary name is needed from here on; the database does the writing itself.
  temp.Close();
  {
    // The block limits the life of this object: it is destroyed at the closing brace, before the
    // file is given its final name. The script's TEMP tables belong to this connection and are not
    // part of the file.
    livro::Database db = livro::Database::OpenFile(temp.TempPath());
    // Without a rollback journal or waits for the disk, the load writes far less. The price is
    // that an interrupted load can leave a damaged file, acceptable here because only the
    // temporary file is exposed to it. SQLite does not allow synchronous to change inside a
    // transaction, so this has to run before the script's BEGIN.
    db.ExecScript("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    // Runs on its own before the data, whose INSERT statements name these tables. The states come
    // from the generated script itself, so StatesScript is not run here; running both could insert
    // the same states twice.
    db.ExecScript(SchemaScript());
    // The script is one transaction from BEGIN to COMMIT, which spares a commit for each
    // statement. Its statements depend on each other in order: the monthly totals are summed from
    // the entries just inserted, and the tax due is taken from those totals. Entry ids are month *
    // 10000 + X, so January runs from 10000 and December from 120000; as X stays below 1100, the
    // months of an establishment cannot collide.
    db.ExecScript(data);
    UseWriteAheadLog(db);
  }
  // Reached only when the schema, the data and the journal change all succeeded and the database
  // object is gone; moving it into the block would commit the file while the connection still had
  // it open.
  temp.Commit();
}
