// The small database of the end-to-end tests: two establishments of one company, January 2020.
#pragma once

namespace livro_test {

// Seeds a schema that must already exist, and most inserts name no columns, so their values follow
// the table's column order. Parent rows come before the rows that refer to them. The figures agree
// with each other: establishment 1 has exit ICMS of 340 + 60 = 400 and entry ICMS of 170, which
// are the two APURACAOICMS amounts, and 400 - 170 = 230 is the ICMSRECOLHER value. Change one
// entry and these must change too. Establishment 2 has entries but no assessment rows, and its
// numbering starts at book 3, page 10. Establishment 3 closed on 2019-12-31, before the January
// 2020 period, and has no entries.
inline constexpr const char* kEndToEndFixtureSql = R"sql(
INSERT INTO EMPRESA VALUES (1, 'COMERCIAL EXEMPLO LTDA', 'MARIA SOCIA');
INSERT INTO CONTADOR VALUES (7, 'JOAO CONTADOR', 'RS-012345/O-1');
INSERT INTO ESTADO VALUES ('RS', 'RIO GRANDE DO SUL', '1'), ('SC', 'SANTA CATARINA', '1');
INSERT INTO ESTAB VALUES
  (1, 1, 'LOJA CENTRO', 1, '12345678000195', '0961234567', '2019-01-01', NULL, 'RS', 'RUA A, 1', 'PORTO ALEGRE'),
  (1, 2, 'LOJA NORTE', 1, '12345678000276', '0967654321', '2019-01-01', NULL, 'RS', 'RUA B, 2', 'CANOAS'),
  (1, 3, 'LOJA FECHADA', 1, '12345678000357', '0961111111', '2019-01-01', '2019-12-31', 'RS', 'RUA C, 3', 'CANOAS');
INSERT INTO PERIODOAPURADOFIS VALUES
  (1, 1, 1, '2020-01-01', '2020-01-31'), (1, 2, 1, '2020-01-01', '2020-01-31'),
  (1, 3, 1, '2020-01-01', '2020-01-31');
INSERT INTO OPCAOICMSRS VALUES (1, 1, '2019-01-01', '1', 1, 1), (1, 2, '2019-01-01', '1', 1, 2),
  (1, 3, '2019-01-01', '1', 1, 1);
INSERT INTO CFOP VALUES ('1102', 'Compra para comercializacao'), ('5102', 'Venda de mercadoria adquirida de terceiros'),
  ('6102', 'Venda de mercadoria para outro estado');
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, CONTACTBLIVRO,
  VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO) VALUES
  (1, 1, 1, '2020-01-10', 'A', '1102', '1.1.3', 1000, 1000, 170, 0, 0, 'RS'),
  (1, 1, 2, '2020-01-20', 'B', '5102', '3.1.1', 2000, 2000, 340, 0, 0, 'RS'),
  (1, 1, 3, '2020-01-21', 'B', '6102', '3.1.1', 500, 500, 60, 0, 0, 'SC'),
  (1, 2, 4, '2020-01-15', 'A', '1102', '1.1.3', 300, 300, 51, 0, 0, 'RS'),
  (1, 2, 5, '2020-01-25', 'B', '5102', '3.1.1', 800, 800, 136, 0, 0, 'RS');
INSERT INTO APURACAOICMS VALUES
  (1, 1, '2020-01-01', '2020-01-31', 1, 1000, NULL, 'DÉBITOS', NULL),
  (1, 1, '2020-01-01', '2020-01-31', 1, 1010, '1', 'Saídas com débito do imposto', 400),
  (1, 1, '2020-01-01', '2020-01-31', 2, 2000, NULL, 'CRÉDITOS', NULL),
  (1, 1, '2020-01-01', '2020-01-31', 2, 2010, '2', '(-) Entradas com crédito do imposto', 170);
INSERT INTO ICMSRECOLHER VALUES (1, 1, '2020-01-01', '2020-01-31', 1, '2020-02-20', 230, 0);
INSERT INTO CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, FOLHAFINAL,
  TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL) VALUES
  (1, 1, 6, NULL, 500, 'Folha', '1', '0', 1, 1),
  (1, 2, 6, NULL, 500, 'Folha', '1', '0', 3, 10);
)sql";

}  // namespace livro_test
