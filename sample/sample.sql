-- Sample database of the ICMS assessment book, loaded after host/fiscal/schema.sql.
--
-- Company 1 (three RS establishments) and company 2 (one), monthly ICMS periods of 2020:
--   1/1 Porto Alegre: the whole year; regime 2 in May (that period is skipped); books break in
--       January and July (INCLIVROMES 1;7); two instalments of ICMS in December.
--   1/2 Caxias do Sul: activity ends on 15/08/2020; no movement at all in July.
--   1/3 Pelotas: periods only from April (no assessment in January to March), no exits in April,
--       and no book numbering set up (no CONTROLELIVRO row).
--   2/1 Bento Gonçalves: the whole year; a small FOLHAFINAL, so its book fills up and goes on as
--       the next book; printed on both sides of the sheet; a credit balance carried over from
--       March.
-- Entries and exits cover CFOPs of every origin (seven-digit codes among them), ST in RS, SC and
-- PR, DIFAL/FCP in SP, MG, BA and RJ.

INSERT INTO EMPRESA (CODIGOEMPRESA, NOMEEMPRESA, NOMERESPONSAVEL) VALUES
  (1, 'COMERCIAL GAÚCHA DE ALIMENTOS LTDA', 'JOÃO CARLOS DA SILVA'),
  (2, 'INDÚSTRIA SERRANA DE MÓVEIS LTDA', 'MARIA HELENA DE SOUZA');

INSERT INTO CONTADOR (CODIGOCONT, NOMECONT, CRC) VALUES
  (1, 'ANA PAULA FERREIRA', 'RS-045678/O-2'),
  (2, 'ROBERTO LUIZ MACHADO', 'RS-071234/O-5');

INSERT INTO ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, TIPOINSCR, INSCRFEDERAL, INSCRESTAD,
                   DATAINICIOATIV, DATAENCERATIV, SIGLAESTADO, ENDERECO, MUNICIPIO) VALUES
  (1, 1, 'COMERCIAL GAÚCHA - MATRIZ', 1, '12345678000195', '0960012346', '2015-03-01', NULL,
   'RS', 'AV. BORGES DE MEDEIROS, 1500 - CENTRO HISTÓRICO', 'PORTO ALEGRE'),
  (1, 2, 'COMERCIAL GAÚCHA - FILIAL CAXIAS DO SUL', 1, '12345678000276', '0290045673',
   '2016-01-04', '2020-08-15', 'RS', 'RUA SINIMBU, 820 - CENTRO', 'CAXIAS DO SUL'),
  (1, 3, 'COMERCIAL GAÚCHA - FILIAL PELOTAS', 1, '12345678000357', '0930023455', '2019-06-03',
   NULL, 'RS', 'RUA ANDRADE NEVES, 1234 - CENTRO', 'PELOTAS'),
  (2, 1, 'INDÚSTRIA SERRANA DE MÓVEIS LTDA', 1, '98765432000198', '0100098762', '2010-02-01',
   NULL, 'RS', 'RUA PLANALTO, 455 - DISTRITO INDUSTRIAL', 'BENTO GONÇALVES');

INSERT INTO ESTADO (SIGLAESTADO, NOMEESTADO, ESTADOBRASIL) VALUES
  ('AC', 'ACRE', '1'), ('AL', 'ALAGOAS', '1'), ('AP', 'AMAPÁ', '1'), ('AM', 'AMAZONAS', '1'),
  ('BA', 'BAHIA', '1'), ('CE', 'CEARÁ', '1'), ('DF', 'DISTRITO FEDERAL', '1'),
  ('ES', 'ESPÍRITO SANTO', '1'), ('GO', 'GOIÁS', '1'), ('MA', 'MARANHÃO', '1'),
  ('MT', 'MATO GROSSO', '1'), ('MS', 'MATO GROSSO DO SUL', '1'), ('MG', 'MINAS GERAIS', '1'),
  ('PA', 'PARÁ', '1'), ('PB', 'PARAÍBA', '1'), ('PR', 'PARANÁ', '1'), ('PE', 'PERNAMBUCO', '1'),
  ('PI', 'PIAUÍ', '1'), ('RJ', 'RIO DE JANEIRO', '1'), ('RN', 'RIO GRANDE DO NORTE', '1'),
  ('RS', 'RIO GRANDE DO SUL', '1'), ('RO', 'RONDÔNIA', '1'), ('RR', 'RORAIMA', '1'),
  ('SC', 'SANTA CATARINA', '1'), ('SP', 'SÃO PAULO', '1'), ('SE', 'SERGIPE', '1'),
  ('TO', 'TOCANTINS', '1'), ('EX', 'EXTERIOR', '0');

-- Regime history: 1 and 3 are the simplified regime; 1/1 is under regime 2 during May.
INSERT INTO OPCAOICMSRS (CODIGOEMPRESA, CODIGOESTAB, DATAICMSRS, APURAICMSRS, REGIMEAPURACAO,
                         TIPOESTABELECIMENTO) VALUES
  (1, 1, '2015-03-01', '1', 1, 3),
  (1, 1, '2020-05-01', '1', 2, 3),
  (1, 1, '2020-06-01', '1', 1, 3),
  (1, 2, '2016-01-04', '1', 3, 2),
  (1, 3, '2019-06-03', '1', 1, 2),
  (2, 1, '2010-02-01', '1', 1, 1);

-- Monthly ICMS periods of 2020: first and last month of each establishment.
CREATE TEMP TABLE SAMPLE_ESTAB (CODIGOEMPRESA INTEGER, CODIGOESTAB INTEGER, PRIMEIROMES INTEGER,
                                ULTIMOMES INTEGER);
INSERT INTO SAMPLE_ESTAB VALUES (1, 1, 1, 12), (1, 2, 1, 8), (1, 3, 4, 12), (2, 1, 1, 12);

CREATE TEMP TABLE SAMPLE_PERIODO AS
WITH RECURSIVE MES(M) AS (SELECT 1 UNION ALL SELECT M + 1 FROM MES WHERE M < 12)
SELECT E.CODIGOEMPRESA, E.CODIGOESTAB, MES.M AS MES,
       DATE('2020-01-01', '+' || (MES.M - 1) || ' months') AS DATAINICIAL,
       DATE('2020-01-01', '+' || MES.M || ' months', '-1 day') AS DATAFINAL
FROM SAMPLE_ESTAB E JOIN MES ON MES.M BETWEEN E.PRIMEIROMES AND E.ULTIMOMES;

INSERT INTO PERIODOAPURADOFIS (CODIGOEMPRESA, CODIGOESTAB, TIPOIMPOSTO, DATAINICIAL, DATAFINAL)
SELECT CODIGOEMPRESA, CODIGOESTAB, 1, DATAINICIAL, DATAFINAL FROM SAMPLE_PERIODO;

INSERT INTO CFOP (CODIGOCFOP, DESCRCFOP) VALUES
  ('1102', 'Compra para comercialização'),
  ('1102001', 'Compra para comercialização de mercadorias adquiridas de produtor rural inscrito no cadastro de contribuintes do Estado'),
  ('1202', 'Devolução de venda de mercadoria adquirida ou recebida de terceiros'),
  ('1403', 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária'),
  ('1556', 'Compra de material para uso ou consumo'),
  ('1949001', 'Outra entrada de mercadoria ou prestação de serviço não especificada - retorno de mercadoria remetida para demonstração, mostruário ou treinamento'),
  ('2102', 'Compra para comercialização'),
  ('2403', 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária'),
  ('2556', 'Compra de material para uso ou consumo'),
  ('3102', 'Compra para comercialização'),
  ('5102', 'Venda de mercadoria adquirida ou recebida de terceiros'),
  ('5102001', 'Venda de mercadoria adquirida ou recebida de terceiros a consumidor final com pagamento por meio de cartão de crédito ou de débito'),
  ('5202', 'Devolução de compra para comercialização'),
  ('5405', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído'),
  ('5949001', 'Outra saída de mercadoria ou prestação de serviço não especificado - remessa de mercadoria para demonstração, mostruário ou treinamento'),
  ('6102', 'Venda de mercadoria adquirida ou recebida de terceiros'),
  ('6108', 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte'),
  ('6403', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituto'),
  ('7102', 'Venda de mercadoria adquirida ou recebida de terceiros');

-- Entry models: amounts of January; each month adds 5%, each establishment 10% and company 2
-- 20%. Models 1 to 4 come every month, those with ST or DIFAL every second month, the others
-- every fourth month (shifted by their number). ALIQ is the ICMS rate on the base, ALIQST the
-- rate of the ST base (FATORST times the value), PDIFAL and PFCP the rates on the value.
CREATE TEMP TABLE SAMPLE_MODELO (K INTEGER, ORIGEM TEXT, CFOP TEXT, UF TEXT, CONTA TEXT,
                                 VALOR REAL, TRIBUTADA INTEGER, ALIQ REAL, ISENTA INTEGER,
                                 FATORST REAL, ALIQST REAL, PDIFAL REAL, PFCP REAL);
INSERT INTO SAMPLE_MODELO VALUES
  (1, 'A', '1102', 'RS', '1.1.3.01', 12000, 1, 0.18, 0, 0, 0, 0, 0),
  (2, 'A', '1102001', 'RS', '1.1.3.01', 3500, 1, 0.18, 0, 0, 0, 0, 0),
  (3, 'B', '5102', 'RS', '4.1.1.01', 25000, 1, 0.18, 0, 0, 0, 0, 0),
  (4, 'B', '5102001', 'RS', '4.1.1.01', 6000, 1, 0.18, 0, 0, 0, 0, 0),
  (5, 'A', '2102', 'SC', '1.1.3.01', 9000, 1, 0.12, 0, 0, 0, 0, 0),
  (6, 'B', '6102', 'SC', '4.1.1.01', 14000, 1, 0.12, 0, 0, 0, 0, 0),
  (7, 'B', '6108', 'SP', '4.1.1.03', 3000, 1, 0.12, 0, 0, 0, 0.06, 0),
  (8, 'A', '1403', 'RS', '1.1.3.02', 4200, 0, 0, 0, 1.30, 0.18, 0, 0),
  (9, 'A', '1556', 'RS', '3.1.2.05', 800, 0, 0, 0, 0, 0, 0, 0),
  (10, 'A', '2403', 'PR', '1.1.3.02', 3000, 0, 0, 0, 1.30, 0.18, 0, 0),
  (11, 'A', '2556', 'SP', '3.1.2.05', 1500, 1, 0.12, 0, 0, 0, 0.06, 0),
  (12, 'A', '3102', NULL, '1.1.3.03', 7000, 1, 0.18, 0, 0, 0, 0, 0),
  (13, 'A', '1949001', 'RS', '1.1.9.01', 600, 0, 0, 0, 0, 0, 0, 0),
  (14, 'A', '1202', 'RS', '4.1.2.01', 700, 1, 0.18, 0, 0, 0, 0, 0),
  (15, 'B', '5405', 'RS', '4.1.1.02', 5200, 0, 0, 0, 0, 0, 0, 0),
  (16, 'B', '6108', 'MG', '4.1.1.03', 2500, 1, 0.12, 0, 0, 0, 0.06, 0.02),
  (17, 'B', '6108', 'BA', '4.1.1.03', 1800, 1, 0.07, 0, 0, 0, 0.11, 0.02),
  (18, 'B', '6108', 'RJ', '4.1.1.03', 2200, 1, 0.12, 0, 0, 0, 0.08, 0.02),
  (19, 'B', '6403', 'SC', '4.1.1.02', 4000, 1, 0.12, 0, 1.30, 0.17, 0, 0),
  (20, 'B', '7102', NULL, '4.1.1.04', 8000, 0, 0, 1, 0, 0, 0, 0),
  (21, 'B', '5949001', 'RS', '4.1.9.01', 900, 0, 0, 0, 0, 0, 0, 0),
  (22, 'B', '5202', 'RS', '1.1.3.01', 400, 1, 0.18, 0, 0, 0, 0, 0);

-- Entries of each period, on days before the end of activity; 1/2 has no movement in July and
-- 1/3 no exits in April.
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
                     CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS,
                     SIGLAESTADO, BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP)
WITH L AS (
  SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.MES, M.*,
         DATE(P.DATAINICIAL, '+' || ((M.K * 3) % 14) || ' days') AS DATA,
         ROUND(M.VALOR * (1 + 0.05 * (P.MES - 1)) * (1 + 0.1 * (P.CODIGOESTAB - 1))
               * (1 + 0.2 * (P.CODIGOEMPRESA - 1)), 2) AS VC
  FROM SAMPLE_PERIODO P
  JOIN SAMPLE_MODELO M ON M.K <= 4 OR (P.MES + M.K) % 4 = 0
                          OR ((M.FATORST > 0 OR M.PDIFAL > 0) AND (P.MES + M.K) % 2 = 0)
  WHERE NOT (P.CODIGOEMPRESA = 1 AND P.CODIGOESTAB = 2 AND P.MES = 7)
    AND NOT (P.CODIGOEMPRESA = 1 AND P.CODIGOESTAB = 3 AND P.MES = 4 AND M.ORIGEM = 'B'))
SELECT L.CODIGOEMPRESA, L.CODIGOESTAB, L.MES * 100 + L.K, L.DATA, L.ORIGEM, L.CFOP, L.CONTA, L.VC,
       CASE WHEN L.TRIBUTADA = 1 THEN L.VC ELSE 0 END,
       CASE WHEN L.TRIBUTADA = 1 THEN ROUND(L.VC * L.ALIQ, 2) ELSE 0 END,
       CASE WHEN L.ISENTA = 1 THEN L.VC ELSE 0 END,
       CASE WHEN L.TRIBUTADA = 0 AND L.ISENTA = 0 THEN L.VC ELSE 0 END,
       L.UF,
       ROUND(L.VC * L.FATORST, 2),
       CASE WHEN L.FATORST > 0
            THEN ROUND(L.VC * L.FATORST * L.ALIQST - L.TRIBUTADA * L.VC * L.ALIQ, 2) ELSE 0 END,
       ROUND(L.VC * L.PDIFAL, 2),
       ROUND(L.VC * L.PFCP, 2)
FROM L
WHERE L.DATA <= COALESCE((SELECT E.DATAENCERATIV FROM ESTAB E
                          WHERE E.CODIGOEMPRESA = L.CODIGOEMPRESA
                            AND E.CODIGOESTAB = L.CODIGOESTAB), '9999-12-31');

-- A large purchase of 2/1 in March leaves a credit balance that carries over to the next months.
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
                     CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, SIGLAESTADO)
VALUES (2, 1, 399, '2020-03-27', 'A', '1102', '1.1.3.01', 90000, 90000, 16200, 'RS');

-- Summary of the assessment of every period, from its entries; a credit balance carries over to
-- the next period of the establishment.
CREATE TEMP TABLE SAMPLE_APURACAO AS
WITH RECURSIVE
TOT AS (
  SELECT P.CODIGOEMPRESA, P.CODIGOESTAB, P.MES, P.DATAINICIAL, P.DATAFINAL,
         COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORICMS END), 2), 0) AS DEBITO,
         COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'A' THEN L.VALORICMS END), 2), 0) AS CREDITO,
         COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORCONTABIL END), 2), 0)
           AS FATURAMENTO,
         COALESCE(ROUND(SUM(CASE WHEN L.ORIGEM = 'B' THEN L.VALORICMSST END), 2), 0) AS ST
  FROM SAMPLE_PERIODO P
  LEFT JOIN LCTOFIS L ON L.CODIGOEMPRESA = P.CODIGOEMPRESA AND L.CODIGOESTAB = P.CODIGOESTAB
                     AND L.DATALCTOFIS BETWEEN P.DATAINICIAL AND P.DATAFINAL
  GROUP BY P.CODIGOEMPRESA, P.CODIGOESTAB, P.MES),
SALDO AS (
  SELECT T.*, 0.0 AS ANTERIOR FROM TOT T
  WHERE T.MES = (SELECT MIN(X.MES) FROM TOT X WHERE X.CODIGOEMPRESA = T.CODIGOEMPRESA
                                                AND X.CODIGOESTAB = T.CODIGOESTAB)
  UNION ALL
  SELECT T.*, ROUND(MAX(S.CREDITO + S.ANTERIOR - S.DEBITO, 0), 2)
  FROM SALDO S JOIN TOT T ON T.CODIGOEMPRESA = S.CODIGOEMPRESA
                         AND T.CODIGOESTAB = S.CODIGOESTAB AND T.MES = S.MES + 1)
SELECT S.*, ROUND(MAX(S.DEBITO - S.CREDITO - S.ANTERIOR, 0), 2) AS DEVEDOR,
       ROUND(MAX(S.CREDITO + S.ANTERIOR - S.DEBITO, 0), 2) AS CREDOR
FROM SALDO S;

CREATE TEMP TABLE SAMPLE_LINHA (CLASSIF INTEGER, CODIGO INTEGER, SEQ TEXT, DESCRICAO TEXT);
INSERT INTO SAMPLE_LINHA VALUES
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
         WHEN 1201 THEN A.CREDITO WHEN 1204 THEN A.CREDITO
         WHEN 1205 THEN A.ANTERIOR WHEN 1206 THEN ROUND(A.CREDITO + A.ANTERIOR, 2)
         WHEN 1301 THEN A.DEVEDOR WHEN 1303 THEN A.DEVEDOR WHEN 1304 THEN A.CREDOR
         WHEN 1401 THEN A.FATURAMENTO
         WHEN 1416 THEN 6 + 2 * A.CODIGOESTAB + 10 * (A.CODIGOEMPRESA - 1)
         WHEN 1102 THEN 0 WHEN 1103 THEN 0 WHEN 1202 THEN 0 WHEN 1203 THEN 0 WHEN 1302 THEN 0
       END
FROM SAMPLE_APURACAO A CROSS JOIN SAMPLE_LINHA N;

-- ICMS to collect: the debit balance and the ST of the exits, due on the 12th of the next
-- month; December of 1/1 in two instalments.
INSERT INTO ICMSRECOLHER (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, ORDEM,
                          DATAVENCIMENTO, VALORPROPRIO, VALORST)
SELECT CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, 1, DATE(DATAFINAL, '+12 days'),
       CASE WHEN CODIGOEMPRESA = 1 AND CODIGOESTAB = 1 AND MES = 12 THEN ROUND(DEVEDOR / 2, 2)
            ELSE DEVEDOR END, ST
FROM SAMPLE_APURACAO WHERE DEVEDOR > 0 OR ST > 0
UNION ALL
SELECT CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, 2,
       DATE(DATAFINAL, '+1 month', '+12 days'), ROUND(DEVEDOR - ROUND(DEVEDOR / 2, 2), 2), 0
FROM SAMPLE_APURACAO WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 1 AND MES = 12 AND DEVEDOR > 0;

INSERT INTO DEBITOVENCIDO (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, DIAVENCIMENTO,
                           VALORPROPRIO) VALUES
  (1, 1, '2020-03-01', '2020-03-31', 5, 1234.56),
  (1, 1, '2020-03-01', '2020-03-31', 20, 987.1),
  (1, 2, '2020-06-01', '2020-06-30', 12, 3450),
  (2, 1, '2020-10-01', '2020-10-31', 9, 15780.42);

-- Book numbering set up: 1/1 breaks in January and July and goes on from book 3; 2/1 is full at
-- sheet 12 and printed on both sides; 1/2 numbers every page; 1/3 has none.
INSERT INTO CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, FOLHAFINAL,
                           TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL)
VALUES
  (1, 1, 6, '1;7', 500, 'Folha', '1', '0', 3, 1),
  (1, 2, 6, NULL, 500, 'Folha', '1', '0', 1, 1),
  (2, 1, 6, NULL, 12, 'Página', '0', '1', 1, 1);

INSERT INTO CONTROLELIVROOBS (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, DATAFINAL, SEQ,
                              TEXTO) VALUES
  (1, 1, 6, '2020-01-01', '2020-01-31', 1,
   'Estoque inicial do exercício levantado em 31/12/2019.' || char(10) ||
   'Inventário transcrito no livro Registro de Inventário nº 5, folhas 12 a 19.'),
  (1, 1, 6, '2020-03-01', '2020-03-31', 1,
   'Débitos de ICMS vencidos em 05/03/2020 e 20/03/2020 não recolhidos no prazo, incluídos no pedido de parcelamento protocolado na Receita Estadual sob o número 2020/000123-4, aguardando deferimento.'),
  (1, 1, 6, '2020-03-01', '2020-03-31', 2, 'Sem outras ocorrências no período.'),
  (1, 1, 6, '2020-06-01', '2020-06-30', 1,
   'Retorno ao regime de apuração simplificado a partir de 01/06/2020.' || char(10) ||
   'O período de maio de 2020 foi apurado pelo regime geral e escriturado em livro próprio.'),
  (1, 1, 6, '2020-12-01', '2020-12-31', 1,
   'ICMS do período recolhido em duas parcelas, conforme autorização da Receita Estadual.'),
  (1, 2, 6, '2020-08-01', '2020-08-31', 1,
   'Encerramento das atividades do estabelecimento em 15/08/2020.' || char(10) ||
   'Estoque remanescente transferido para a matriz pelas notas fiscais 4.512 a 4.518.' ||
   char(10) || 'Baixa da inscrição estadual requerida em 20/08/2020.'),
  (2, 1, 6, '2020-10-01', '2020-12-31', 1,
   'Mercadorias em poder de terceiros para industrialização por encomenda no quarto trimestre, conforme notas fiscais de remessa registradas no período.');

DROP TABLE SAMPLE_ESTAB;
DROP TABLE SAMPLE_PERIODO;
DROP TABLE SAMPLE_MODELO;
DROP TABLE SAMPLE_APURACAO;
DROP TABLE SAMPLE_LINHA;
