-- The states of Brazil and "EX" (abroad) in ESTADO, for a new database (init-db, and the import
-- when it creates the file); rows already there are kept. Names as the sample database has them.
INSERT INTO ESTADO (SIGLAESTADO, NOMEESTADO, ESTADOBRASIL) VALUES
  ('AC', 'ACRE', '1'), ('AL', 'ALAGOAS', '1'), ('AP', 'AMAPÁ', '1'), ('AM', 'AMAZONAS', '1'),
  ('BA', 'BAHIA', '1'), ('CE', 'CEARÁ', '1'), ('DF', 'DISTRITO FEDERAL', '1'),
  ('ES', 'ESPÍRITO SANTO', '1'), ('GO', 'GOIÁS', '1'), ('MA', 'MARANHÃO', '1'),
  ('MT', 'MATO GROSSO', '1'), ('MS', 'MATO GROSSO DO SUL', '1'), ('MG', 'MINAS GERAIS', '1'),
  ('PA', 'PARÁ', '1'), ('PB', 'PARAÍBA', '1'), ('PR', 'PARANÁ', '1'), ('PE', 'PERNAMBUCO', '1'),
  ('PI', 'PIAUÍ', '1'), ('RJ', 'RIO DE JANEIRO', '1'), ('RN', 'RIO GRANDE DO NORTE', '1'),
  ('RS', 'RIO GRANDE DO SUL', '1'), ('RO', 'RONDÔNIA', '1'), ('RR', 'RORAIMA', '1'),
  ('SC', 'SANTA CATARINA', '1'), ('SP', 'SÃO PAULO', '1'), ('SE', 'SERGIPE', '1'),
  ('TO', 'TOCANTINS', '1'), ('EX', 'EXTERIOR', '0')
ON CONFLICT (SIGLAESTADO) DO NOTHING;
