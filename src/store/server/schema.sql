-- The VOXA exams on a PostgreSQL server: exam-keyed tables in the schema voxa. Run by the
-- database's administrator (a superuser or the database owner with CREATEROLE) to install them,
-- and again, the same file, to bring an installed server up to this version: every statement
-- may run twice. Clients only read the tables and call the functions below, which write with
-- their history row and set the author from session_user: a client can neither skip the history
-- nor name another author.
-- Group roles: voxa_owner (publishes) and voxa_marker (every login). Each exam has members: the
-- login that published it and those its owners add, as marker or co-owner. Every function checks
-- the caller's membership, and the rows of an exam are readable by its members only.
-- The schema, its tables and functions belong to voxa_keeper, a role no one logs in as: the
-- functions run with its rights, never with those of the administrator who ran this file.
SET LOCAL client_min_messages = warning; -- run again, the IF EXISTS and IF NOT EXISTS say nothing
DO $roles$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'voxa_marker') THEN CREATE ROLE voxa_marker NOLOGIN; END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'voxa_owner') THEN CREATE ROLE voxa_owner NOLOGIN; END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'voxa_keeper') THEN CREATE ROLE voxa_keeper NOLOGIN; END IF;
  -- The administrator hands its objects over and creates the rest as voxa_keeper (SET ROLE below).
  IF NOT pg_has_role(current_user, 'voxa_keeper', 'MEMBER') THEN
    EXECUTE format('GRANT voxa_keeper TO %I', current_user);
  END IF;
END $roles$;
GRANT voxa_marker TO voxa_owner;
ALTER ROLE voxa_keeper NOLOGIN;

CREATE SCHEMA IF NOT EXISTS voxa AUTHORIZATION voxa_keeper;
-- A server installed before: the schema and what it holds pass from the administrator to
-- voxa_keeper (a table's sequences and indexes go with it).
ALTER SCHEMA voxa OWNER TO voxa_keeper;
DO $keeper$ DECLARE o record;
BEGIN
  FOR o IN SELECT oid::regclass AS name FROM pg_class
           WHERE relnamespace = 'voxa'::regnamespace AND relkind IN ('r', 'p') AND relowner <> 'voxa_keeper'::regrole LOOP
    EXECUTE format('ALTER TABLE %s OWNER TO voxa_keeper', o.name);
  END LOOP;
  FOR o IN SELECT oid::regprocedure AS name FROM pg_proc
           WHERE pronamespace = 'voxa'::regnamespace AND proowner <> 'voxa_keeper'::regrole LOOP
    EXECUTE format('ALTER FUNCTION %s OWNER TO voxa_keeper', o.name);
  END LOOP;
  -- A session left idle inside a transaction (a tool left open, a program stopped half-way) would
  -- hold its locks, and every colleague's write, until it is ended: the server ends it.
  EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L', current_database(), '30s');
END $keeper$;
SET ROLE voxa_keeper; -- for the rest of this file: what it creates belongs to voxa_keeper
-- Functions made here later are no one's to call until granted.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

REVOKE ALL ON SCHEMA voxa FROM PUBLIC;
GRANT USAGE ON SCHEMA voxa TO voxa_marker;

CREATE TABLE IF NOT EXISTS voxa.schema_version (version int NOT NULL);

CREATE TABLE IF NOT EXISTS voxa.exams (
  id serial PRIMARY KEY,
  name text NOT NULL UNIQUE,
  owner name NOT NULL DEFAULT session_user, -- who published it
  field_names text[] NOT NULL,      -- Numéro, the questions, Minoration
  questions jsonb NOT NULL,         -- the barême, one object per question
  revision bigint NOT NULL DEFAULT 0, -- the last history row's; its row lock orders the writes
  published timestamptz NOT NULL DEFAULT now());
-- The name of the exam's notifications: a token drawn for it, readable by its members only, so
-- no one else can listen to which exams exist and when they are written.
ALTER TABLE voxa.exams ADD COLUMN IF NOT EXISTS
  channel text NOT NULL DEFAULT ('voxa_' || replace(gen_random_uuid()::text, '-', ''))
  CHECK (channel ~ '^voxa_[0-9a-f]{32}$');

CREATE TABLE IF NOT EXISTS voxa.candidates (
  id bigserial PRIMARY KEY,
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  reference text NOT NULL,
  marks real[] NOT NULL);           -- marks[field]: the questions, then the penalty; NULL = none
CREATE INDEX IF NOT EXISTS candidates_exam_lower_idx ON voxa.candidates (exam, lower(reference));

-- The change feed: revision counts per exam, in commit order (the exam row is locked first).
CREATE TABLE IF NOT EXISTS voxa.history (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  revision bigint NOT NULL,
  time timestamptz NOT NULL DEFAULT clock_timestamp(),
  candidate bigint NOT NULL,
  reference text NOT NULL,
  field int NOT NULL,               -- 0: the reference (added, renamed, deleted)
  old_value real, new_value real,
  old_reference text, new_reference text,
  source text,
  author name NOT NULL DEFAULT session_user,
  file_author text,                 -- rows copied from a file at publishing: the author it named
  request bigint,                   -- the client's token, to learn a write's fate after a lost reply
  PRIMARY KEY (exam, revision));
CREATE INDEX IF NOT EXISTS history_exam_request_idx ON voxa.history (exam, request) WHERE request IS NOT NULL;

-- Questions a teacher has taken ("Je corrige : 1a–2b"): the others' walks skip them.
CREATE TABLE IF NOT EXISTS voxa.takers (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  question int NOT NULL,            -- 1 … question count
  login name NOT NULL,
  PRIMARY KEY (exam, question));

-- Who may open an exam: its publisher (an owner for good) and the logins its owners added.
CREATE TABLE IF NOT EXISTS voxa.exam_members (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  login name NOT NULL,
  role text NOT NULL CHECK (role IN ('marker', 'owner')),
  PRIMARY KEY (exam, login));

-- Version 1 let every login reach every exam. Upgraded, an exam keeps its publisher as owner and
-- those who already wrote in it or took questions as markers; its owners add the others.
DO $version$ DECLARE found int;
BEGIN
  SELECT max(version) INTO found FROM voxa.schema_version;
  IF found IS NULL THEN
    INSERT INTO voxa.schema_version VALUES (2);
  ELSIF found < 2 THEN
    INSERT INTO voxa.exam_members SELECT id, owner, 'owner' FROM voxa.exams ON CONFLICT DO NOTHING;
    INSERT INTO voxa.exam_members
      SELECT DISTINCT h.exam, h.author, 'marker' FROM voxa.history h
      UNION SELECT DISTINCT t.exam, t.login, 'marker' FROM voxa.takers t
      ON CONFLICT DO NOTHING;
    UPDATE voxa.schema_version SET version = 2;
  END IF;
END $version$;
-- Version 3: the exams' notifications go to their token's channel; a program of version 2 would
-- listen where nothing comes.
UPDATE voxa.schema_version SET version = 3 WHERE version < 3;

-- The caller's role in an exam: 'owner', 'marker', or NULL when it is no member (or the exam is gone).
CREATE OR REPLACE FUNCTION voxa.member_role(p_exam int) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
  SELECT role FROM exam_members WHERE exam = p_exam AND login = session_user
$$;

-- The exams whose rows the caller may read; the policies below call it once per statement.
CREATE OR REPLACE FUNCTION voxa.my_exams() RETURNS int[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
  SELECT ARRAY(SELECT exam FROM exam_members WHERE login = session_user)
$$;

-- Rows of an exam for its members only. The functions below run as the tables' owner, past these.
ALTER TABLE voxa.exams ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.candidates ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.history ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.takers ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.exam_members ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS members_read ON voxa.exams;
CREATE POLICY members_read ON voxa.exams FOR SELECT USING (id = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.candidates;
CREATE POLICY members_read ON voxa.candidates FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.history;
CREATE POLICY members_read ON voxa.history FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.takers;
CREATE POLICY members_read ON voxa.takers FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.exam_members;
CREATE POLICY members_read ON voxa.exam_members FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));

GRANT SELECT ON voxa.schema_version, voxa.exams, voxa.candidates, voxa.history, voxa.takers, voxa.exam_members
  TO voxa_marker;

-- Raises unless the caller is a member of the exam; with p_owner, one of its owners.
CREATE OR REPLACE FUNCTION voxa.check_member(p_exam int, p_owner boolean) RETURNS void
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
DECLARE found text := member_role(p_exam);
BEGIN
  IF found IS NULL THEN
    RAISE EXCEPTION 'not a member of exam %', p_exam USING ERRCODE = 'VX001';
  END IF;
  IF p_owner AND found <> 'owner' THEN
    RAISE EXCEPTION 'only an owner of the exam may do that' USING ERRCODE = 'insufficient_privilege';
  END IF;
END $$;

-- A stored mark as the program reads it: a number no teacher could have typed (±Infinity, NaN,
-- beyond ±10⁶, set by another tool) counts as none.
CREATE OR REPLACE FUNCTION voxa.readable(p_mark real) RETURNS real
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN p_mark BETWEEN -1e6 AND 1e6 THEN p_mark END $$;

-- Sends a notification to the exam's members, on the exam's own channel.
CREATE OR REPLACE FUNCTION voxa.notify_exam(p_exam int, p_payload text) RETURNS void
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
BEGIN
  PERFORM pg_notify(channel, p_payload) FROM exams WHERE id = p_exam;
END $$;

-- What the functions take from a client is checked as the windows check what is typed: each
-- raises, in French, naming what it refuses.

-- A line of 1 to p_longest characters, none a control character.
CREATE OR REPLACE FUNCTION voxa.check_text(p_what text, p_value text, p_longest int) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
BEGIN
  IF p_value IS NULL OR btrim(p_value) = '' THEN
    RAISE EXCEPTION '% est vide', p_what USING ERRCODE = 'VX002';
  END IF;
  IF char_length(p_value) > p_longest THEN
    RAISE EXCEPTION '% dépasse % caractères', p_what, p_longest USING ERRCODE = 'VX002';
  END IF;
  IF p_value ~ '[[:cntrl:]]' THEN
    RAISE EXCEPTION '% contient un caractère de contrôle', p_what USING ERRCODE = 'VX002';
  END IF;
END $$;

CREATE OR REPLACE FUNCTION voxa.check_number(p_what text, p_value bigint, p_least bigint, p_most bigint) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
BEGIN
  IF p_value IS NULL OR p_value NOT BETWEEN p_least AND p_most THEN
    RAISE EXCEPTION '% % n''est pas entre % et %', p_what, coalesce(p_value::text, '(vide)'), p_least, p_most
      USING ERRCODE = 'VX002';
  END IF;
END $$;

-- A page's transform (scan pixels → sheet points: m11 m12 m21 m22 dx dy) as a real scan gives
-- it: finite, each axis 0.04 to 4 points per pixel (about 1800 to 18 dpi), the axes 30° or more
-- apart (a determinant well away from 0), moved by less than 100 000 points. Anything else
-- would have a window cut pictures of terabytes from the page, or none.
CREATE OR REPLACE FUNCTION voxa.check_transform(p_transform float8[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
DECLARE t float8[]; sx float8; sy float8;
BEGIN
  IF p_transform IS NULL OR array_ndims(p_transform) <> 1 OR cardinality(p_transform) <> 6
     OR EXISTS (SELECT FROM unnest(p_transform) AS v WHERE v IS NULL OR v = 'NaN' OR abs(v) > 1e5) THEN
    RAISE EXCEPTION 'la transformation de la page n''est pas faite de six nombres finis' USING ERRCODE = 'VX002';
  END IF;
  -- From index 1 whatever the array sent; a part too small to count is 0 (its square would underflow).
  t := ARRAY(SELECT CASE WHEN abs(v) < 1e-9 THEN 0 ELSE v END FROM unnest(p_transform) AS v);
  sx := sqrt(t[1] * t[1] + t[2] * t[2]);
  sy := sqrt(t[3] * t[3] + t[4] * t[4]);
  IF sx NOT BETWEEN 0.02 AND 10 OR sy NOT BETWEEN 0.02 AND 10 OR abs(t[1] * t[4] - t[2] * t[3]) < 0.5 * sx * sy THEN
    RAISE EXCEPTION 'la transformation de la page n''est pas celle d''un scan (échelle %, % points par pixel)',
      round(sx::numeric, 6), round(sy::numeric, 6) USING ERRCODE = 'VX002';
  END IF;
END $$;

-- An image of 1 to p_most bytes whose first bytes are those of one of p_formats; the format found.
CREATE OR REPLACE FUNCTION voxa.check_image(p_what text, p_image bytea, p_formats text[], p_most int) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
DECLARE found text;
BEGIN
  IF p_image IS NULL OR length(p_image) = 0 THEN
    RAISE EXCEPTION '% est vide', p_what USING ERRCODE = 'VX002';
  END IF;
  IF length(p_image) > p_most THEN
    RAISE EXCEPTION '% fait % octets, plus que les % permis', p_what, length(p_image), p_most USING ERRCODE = 'VX002';
  END IF;
  found := CASE WHEN substring(p_image FROM 1 FOR 3) = '\xffd8ff'::bytea THEN 'JPEG'
                WHEN substring(p_image FROM 1 FOR 8) = '\x89504e470d0a1a0a'::bytea THEN 'PNG'
                WHEN substring(p_image FROM 1 FOR 6) IN ('\x474946383761'::bytea, '\x474946383961'::bytea) THEN 'GIF'
                WHEN substring(p_image FROM 1 FOR 2) = '\x424d'::bytea THEN 'BMP' END;
  IF found IS NULL OR NOT found = ANY (p_formats) THEN
    RAISE EXCEPTION '% n''est pas une image %', p_what, array_to_string(p_formats, ' ou ') USING ERRCODE = 'VX002';
  END IF;
  RETURN found;
END $$;

-- The marks' fields of an exam: Numéro, the questions, Minoration; each a name of 1 to 255
-- characters, none twice (case ignored); 1 997 questions at most, as a correction file holds.
CREATE OR REPLACE FUNCTION voxa.check_fields(p_fields text[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
DECLARE f text;
BEGIN
  IF p_fields IS NULL OR array_ndims(p_fields) <> 1 OR array_lower(p_fields, 1) <> 1 OR cardinality(p_fields) NOT BETWEEN 3 AND 1999 THEN
    RAISE EXCEPTION 'les champs des notes ne sont pas Numéro, de 1 à 1997 questions, puis Minoration' USING ERRCODE = 'VX002';
  END IF;
  FOREACH f IN ARRAY p_fields LOOP
    PERFORM check_text('un nom de champ', f, 255);
  END LOOP;
  IF (SELECT count(DISTINCT lower(v)) FROM unnest(p_fields) AS t(v)) <> cardinality(p_fields) THEN
    RAISE EXCEPTION 'un nom de champ est donné deux fois' USING ERRCODE = 'VX002';
  END IF;
END $$;

-- The barême as the program writes it: one object per question, in the order of the marks'
-- fields and labelled as they are, each value of the kind the program writes. A barême of
-- another count would leave the exam unopenable.
CREATE OR REPLACE FUNCTION voxa.check_questions(p_questions jsonb, p_fields text[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
DECLARE q jsonb; n int := 0; k text; v jsonb; odd boolean;
BEGIN
  IF p_questions IS NULL OR jsonb_typeof(p_questions) <> 'array' OR jsonb_array_length(p_questions) <> cardinality(p_fields) - 2 THEN
    RAISE EXCEPTION 'le barême envoyé n''a pas les % questions des notes de l''examen', cardinality(p_fields) - 2
      USING ERRCODE = 'VX002';
  END IF;
  IF octet_length(p_questions::text) > 16 * 1024 * 1024 THEN
    RAISE EXCEPTION 'le barême envoyé dépasse 16 Mo' USING ERRCODE = 'VX002';
  END IF;
  FOR q IN SELECT value FROM jsonb_array_elements(p_questions) WITH ORDINALITY ORDER BY ordinality LOOP
    n := n + 1;
    IF jsonb_typeof(q) <> 'object' OR q->>'Etiquette' IS DISTINCT FROM p_fields[n + 1] THEN
      RAISE EXCEPTION 'la question % du barême envoyé n''est pas « % », le champ de ses notes', n, p_fields[n + 1]
        USING ERRCODE = 'VX002';
    END IF;
    FOR k, v IN SELECT key, value FROM jsonb_each(q) LOOP
      odd := CASE WHEN k IN ('Etiquette', 'Valeur', 'Commentaire', 'FichierGraphique') THEN jsonb_typeof(v) <> 'string'
                  WHEN k = 'FinSection' THEN jsonb_typeof(v) <> 'boolean'
                  WHEN k IN ('xgq', 'yhq', 'xdq', 'ybq', 'xgsq', 'yhsq', 'xdsq', 'ybsq') AND jsonb_typeof(v) = 'number'
                    THEN abs(v::text::numeric) > 2147483647
                  WHEN k IN ('xgq', 'yhq', 'xdq', 'ybq', 'xgsq', 'yhsq', 'xdsq', 'ybsq') THEN true
                  ELSE false END;
      IF odd THEN
        RAISE EXCEPTION 'la valeur « % » de la question % n''est pas de la sorte attendue', k, n USING ERRCODE = 'VX002';
      END IF;
    END LOOP;
  END LOOP;
END $$;

-- Locks the exam and gives the next revision; raises when the exam is gone.
CREATE OR REPLACE FUNCTION voxa.next_revision(p_exam int) RETURNS bigint
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
DECLARE rev bigint;
BEGIN
  UPDATE exams SET revision = revision + 1 WHERE id = p_exam RETURNING revision INTO rev;
  IF NOT FOUND THEN RAISE EXCEPTION 'exam % is gone', p_exam USING ERRCODE = 'no_data_found'; END IF;
  PERFORM notify_exam(p_exam, rev::text);
  RETURN rev;
END $$;

-- Raises unless the caller is an owner of the exam (its publisher or a co-owner).
CREATE OR REPLACE FUNCTION voxa.check_owner(p_exam int) RETURNS void
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
BEGIN
  PERFORM check_member(p_exam, true);
END $$;

-- Each function that writes waits 2 s at most for a lock (lock_timeout, its own setting, which a
-- session cannot change): a colleague's transaction left open makes a write fail at once as
-- busy, never hang the window.

-- Writes one cell when it still holds p_old (an unreadable value counts as none). outcome 0:
-- written; 1: refused, value_now holds the value now; 2: the candidate is gone. Refused with an
-- error: a field outside the questions and the penalty, a value not finite or beyond ±10⁶, a
-- source that is no short line.
CREATE OR REPLACE FUNCTION voxa.write_mark(p_exam int, p_candidate bigint, p_field int, p_old real, p_new real,
                                           p_source text, p_request bigint, OUT outcome int, OUT value_now real)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE ref text; rev bigint; width int;
BEGIN
  -- check_member's test, written out: this is every key's path, and each nested call with its
  -- own search_path costs more than the lookup.
  IF NOT EXISTS (SELECT 1 FROM exam_members WHERE exam = p_exam AND login = session_user) THEN
    RAISE EXCEPTION 'not a member of exam %', p_exam USING ERRCODE = 'VX001';
  END IF;
  SELECT cardinality(field_names) - 1 INTO width FROM exams WHERE id = p_exam FOR UPDATE;
  IF p_field IS NULL OR p_field < 1 OR p_field > width THEN
    RAISE EXCEPTION 'la case % n''existe pas dans cet examen', p_field USING ERRCODE = 'VX002';
  END IF;
  IF p_new IS NOT NULL AND NOT p_new BETWEEN -1e6 AND 1e6 THEN
    RAISE EXCEPTION 'la note % n''est pas un nombre entre -1000000 et 1000000', p_new USING ERRCODE = 'VX002';
  END IF;
  IF p_source IS NULL OR char_length(p_source) NOT BETWEEN 1 AND 40 OR p_source ~ '[[:cntrl:]]' THEN
    RAISE EXCEPTION 'la source de la note n''est pas une ligne de 1 à 40 caractères' USING ERRCODE = 'VX002';
  END IF;
  UPDATE candidates SET marks[p_field] = p_new
    WHERE id = p_candidate AND exam = p_exam AND readable(marks[p_field]) IS NOT DISTINCT FROM p_old
    RETURNING reference INTO ref;
  IF NOT FOUND THEN
    SELECT readable(marks[p_field]) INTO value_now FROM candidates WHERE id = p_candidate AND exam = p_exam;
    outcome := CASE WHEN FOUND THEN 1 ELSE 2 END;
    RETURN;
  END IF;
  rev := next_revision(p_exam);
  INSERT INTO history (exam, revision, candidate, reference, field, old_value, new_value, source, request)
    VALUES (p_exam, rev, p_candidate, ref, p_field, p_old, p_new, p_source, p_request);
  outcome := 0; value_now := p_new;
END $$;

-- Adds each reference not yet in the exam (case ignored); the new ids in order, 0 for a taken one.
CREATE OR REPLACE FUNCTION voxa.add_candidates(p_exam int, p_references text[], p_source text) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE ids bigint[] := '{}'; r text; new_id bigint; width int;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_number('le nombre de candidats', cardinality(p_references), 1, 100000);
  PERFORM check_text('la source', p_source, 40);
  FOREACH r IN ARRAY p_references LOOP
    PERFORM check_text('une référence', r, 255);
  END LOOP;
  SELECT cardinality(field_names) - 1 INTO width FROM exams WHERE id = p_exam FOR UPDATE;
  FOREACH r IN ARRAY p_references LOOP
    IF EXISTS (SELECT FROM candidates WHERE exam = p_exam AND lower(reference) = lower(r)) THEN
      ids := ids || 0::bigint;
      CONTINUE;
    END IF;
    INSERT INTO candidates (exam, reference, marks) VALUES (p_exam, r, array_fill(NULL::real, ARRAY[width]))
      RETURNING id INTO new_id;
    INSERT INTO history (exam, revision, candidate, reference, field, new_reference, source)
      VALUES (p_exam, next_revision(p_exam), new_id, r, 0, r, p_source);
    ids := ids || new_id;
  END LOOP;
  RETURN ids;
END $$;

-- outcome 0: renamed; 1: the new reference is taken; 2: the candidate is gone; 3: it was renamed
-- elsewhere, reference_now holds its reference now.
CREATE OR REPLACE FUNCTION voxa.rename_candidate(p_exam int, p_candidate bigint, p_old text, p_new text,
                                                 OUT outcome int, OUT reference_now text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_text('la nouvelle référence', p_new, 255);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT reference INTO reference_now FROM candidates WHERE id = p_candidate AND exam = p_exam;
  IF NOT FOUND THEN outcome := 2; RETURN; END IF;
  IF reference_now <> p_old THEN outcome := 3; RETURN; END IF;
  -- A change of letter case alone is no clash with the candidate itself.
  IF p_new = p_old OR EXISTS (SELECT FROM candidates WHERE exam = p_exam AND id <> p_candidate
                                                      AND lower(reference) = lower(p_new)) THEN
    outcome := 1; RETURN;
  END IF;
  UPDATE candidates SET reference = p_new WHERE id = p_candidate;
  INSERT INTO history (exam, revision, candidate, reference, field, old_reference, new_reference, source)
    VALUES (p_exam, next_revision(p_exam), p_candidate, p_old, 0, p_old, p_new, 'clavier');
  outcome := 0; reference_now := p_new;
END $$;

-- False when the candidate was gone already. The history names the reference the row held, not
-- the one the caller gave.
CREATE OR REPLACE FUNCTION voxa.delete_candidate(p_exam int, p_candidate bigint, p_reference text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE held text;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  DELETE FROM candidates WHERE id = p_candidate AND exam = p_exam RETURNING reference INTO held;
  IF NOT FOUND THEN RETURN false; END IF;
  INSERT INTO history (exam, revision, candidate, reference, field, old_reference, source)
    VALUES (p_exam, next_revision(p_exam), p_candidate, held, 0, held, 'clavier');
  RETURN true;
END $$;

-- The caller takes questions p_first … p_last (kept within the exam's questions) and gives back
-- those it held; p_first > p_last only gives back. Refused, nothing changed, when one is held by
-- someone else: returns that login.
CREATE OR REPLACE FUNCTION voxa.take_questions(p_exam int, p_first int, p_last int) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE holder name; questions int; first int; last int;
BEGIN
  PERFORM check_member(p_exam, false);
  IF p_first IS NULL OR p_last IS NULL THEN
    RAISE EXCEPTION 'les questions prises ne sont pas données' USING ERRCODE = 'VX002';
  END IF;
  SELECT cardinality(field_names) - 2 INTO questions FROM exams WHERE id = p_exam FOR UPDATE;
  first := greatest(p_first, 1);
  last := least(p_last, questions);
  SELECT login INTO holder FROM takers
    WHERE exam = p_exam AND question BETWEEN first AND last AND login <> session_user LIMIT 1;
  IF FOUND THEN RETURN holder; END IF;
  DELETE FROM takers WHERE exam = p_exam AND login = session_user;
  INSERT INTO takers SELECT p_exam, q, session_user FROM generate_series(first, last) AS q;
  PERFORM notify_exam(p_exam, 'takers');
  RETURN '';
END $$;

CREATE OR REPLACE FUNCTION voxa.write_questions(p_exam int, p_questions jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE fields text[];
BEGIN
  PERFORM check_owner(p_exam);
  SELECT field_names INTO fields FROM exams WHERE id = p_exam FOR UPDATE;
  PERFORM check_questions(p_questions, fields);
  UPDATE exams SET questions = p_questions WHERE id = p_exam;
END $$;

-- Adds a login to the exam as 'marker' or 'owner', or changes its role; owners only. The login
-- must be a VOXA login of this server; the publisher stays an owner.
CREATE OR REPLACE FUNCTION voxa.set_member(p_exam int, p_login name, p_role text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  IF p_role IS NULL OR p_role NOT IN ('marker', 'owner') THEN
    RAISE EXCEPTION 'rôle inconnu : %', p_role USING ERRCODE = 'VX002';
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = p_login AND rolcanlogin) THEN
    RAISE EXCEPTION 'le compte « % » n''existe pas sur ce serveur', p_login USING ERRCODE = 'VX003';
  END IF;
  IF NOT pg_has_role(p_login, 'voxa_marker', 'MEMBER') THEN
    RAISE EXCEPTION 'le compte « % » n''est pas un compte VOXA (rôle voxa_marker ou voxa_owner)', p_login
      USING ERRCODE = 'VX003';
  END IF;
  IF p_role <> 'owner' AND EXISTS (SELECT FROM exams WHERE id = p_exam AND owner = p_login) THEN
    RAISE EXCEPTION 'le compte « % » a publié l''examen : il en reste propriétaire', p_login USING ERRCODE = 'VX003';
  END IF;
  INSERT INTO exam_members VALUES (p_exam, p_login, p_role)
    ON CONFLICT (exam, login) DO UPDATE SET role = EXCLUDED.role;
END $$;

-- Removes a login from the exam and gives back the questions it held; owners only, never the
-- publisher. False when it was no member.
CREATE OR REPLACE FUNCTION voxa.remove_member(p_exam int, p_login name) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  IF EXISTS (SELECT FROM exams WHERE id = p_exam AND owner = p_login) THEN
    RAISE EXCEPTION 'le compte « % » a publié l''examen : il en reste propriétaire', p_login USING ERRCODE = 'VX003';
  END IF;
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  DELETE FROM exam_members WHERE exam = p_exam AND login = p_login;
  IF NOT FOUND THEN RETURN false; END IF;
  DELETE FROM takers WHERE exam = p_exam AND login = p_login;
  IF FOUND THEN PERFORM notify_exam(p_exam, 'takers'); END IF;
  RETURN true;
END $$;

-- Copies an exam: p_candidates [{"id", "reference", "marks": [...]}], p_history [{"candidate"
-- (a file id), "reference", "field", "old", "new", "old_reference", "new_reference", "source",
-- "author", "time"}]. Rows copied from the file keep the author the file named ('' when none):
-- the publisher did not type them.
-- An exam of that name is replaced only when the caller published it and asks to: its
-- candidates, marks, history and questions taken are those sent; its members, mark scale,
-- printed copies, subject and scanned pages stay (a printed copy names the new candidate of its
-- candidate's reference, or none). Its publisher stays its owner.
CREATE OR REPLACE FUNCTION voxa.publish(p_name text, p_fields text[], p_questions jsonb, p_candidates jsonb,
                                        p_history jsonb, p_replace boolean) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE e int; old int; publisher name; c jsonb; h jsonb; new_id bigint; ids jsonb := '{}'; rev bigint := 0;
        width int := cardinality(p_fields) - 1; kept record;
BEGIN
  PERFORM check_text('le nom de l''examen', p_name, 255);
  SELECT id, owner INTO old, publisher FROM exams WHERE name = p_name FOR UPDATE;
  IF FOUND THEN
    IF NOT coalesce(p_replace, false) THEN
      RAISE EXCEPTION 'exam % exists', p_name USING ERRCODE = 'unique_violation';
    END IF;
    PERFORM check_member(old, false);
    IF publisher <> session_user THEN
      RAISE EXCEPTION 'seul le compte « % », qui a publié l''examen, peut le remplacer', publisher USING ERRCODE = 'VX004';
    END IF;
  END IF;
  PERFORM check_fields(p_fields);
  PERFORM check_questions(p_questions, p_fields);
  PERFORM check_candidates(p_candidates, width);
  PERFORM check_history(p_history, width);
  -- The replaced row gives its name up to the new one (no exam name holds a control character).
  UPDATE exams SET name = E'\x01' || id WHERE id = old;
  INSERT INTO exams (name, field_names, questions) VALUES (p_name, p_fields, p_questions) RETURNING id INTO e;
  FOR c IN SELECT value FROM jsonb_array_elements(p_candidates) WITH ORDINALITY ORDER BY ordinality LOOP
    INSERT INTO candidates (exam, reference, marks)
      VALUES (e, c->>'reference',
              ARRAY(SELECT readable((c->'marks'->>(i - 1))::real) FROM generate_series(1, width) AS i))
      RETURNING id INTO new_id;
    ids := ids || jsonb_build_object(c->>'id', new_id);
  END LOOP;
  IF old IS NOT NULL THEN
    -- Every row of the replaced exam but its marks' own moves to the new one.
    FOR kept IN SELECT conrelid::regclass AS tab, a.attname AS col
                FROM pg_constraint k JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1]
                WHERE k.contype = 'f' AND k.confrelid = 'voxa.exams'::regclass
                  AND k.conrelid NOT IN ('voxa.candidates'::regclass, 'voxa.history'::regclass, 'voxa.takers'::regclass) LOOP
      EXECUTE format('UPDATE %s SET %I = $1 WHERE %I = $2', kept.tab, kept.col, kept.col) USING e, old;
    END LOOP;
    IF to_regclass('voxa.printed_copies') IS NOT NULL THEN
      UPDATE printed_copies p SET candidate = coalesce(
          (SELECT n.id FROM candidates o JOIN candidates n ON n.exam = e AND lower(n.reference) = lower(o.reference)
           WHERE o.id = p.candidate AND o.exam = old), 0)
        WHERE p.exam = e AND p.candidate <> 0;
    END IF;
    DELETE FROM exams WHERE id = old;
  END IF;
  INSERT INTO exam_members VALUES (e, session_user, 'owner') ON CONFLICT (exam, login) DO UPDATE SET role = 'owner';
  FOR h IN SELECT value FROM jsonb_array_elements(p_history) WITH ORDINALITY ORDER BY ordinality LOOP
    rev := rev + 1;
    INSERT INTO history (exam, revision, time, candidate, reference, field, old_value, new_value,
                         old_reference, new_reference, source, file_author)
      VALUES (e, rev, coalesce((h->>'time')::timestamptz, now()), coalesce((ids->>(h->>'candidate'))::bigint, 0),
              h->>'reference', (h->>'field')::int, (h->>'old')::real, (h->>'new')::real,
              h->>'old_reference', h->>'new_reference', h->>'source', coalesce(h->>'author', ''));
  END LOOP;
  UPDATE exams SET revision = rev WHERE id = e;
  RETURN e;
END $$;

-- The candidates publish() takes: up to 200 000, each a reference of its own (case ignored) and
-- its marks, numbers or none, no more than the exam's fields.
CREATE OR REPLACE FUNCTION voxa.check_candidates(p_candidates jsonb, p_width int) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
DECLARE c jsonb; odd boolean;
BEGIN
  IF p_candidates IS NULL OR jsonb_typeof(p_candidates) <> 'array' THEN
    RAISE EXCEPTION 'les candidats envoyés ne sont pas une liste' USING ERRCODE = 'VX002';
  END IF;
  PERFORM check_number('le nombre de candidats', jsonb_array_length(p_candidates), 0, 200000);
  FOR c IN SELECT value FROM jsonb_array_elements(p_candidates) LOOP
    odd := CASE WHEN jsonb_typeof(c) <> 'object' OR jsonb_typeof(c->'reference') IS DISTINCT FROM 'string'
                     OR jsonb_typeof(c->'marks') IS DISTINCT FROM 'array' THEN true
                ELSE jsonb_array_length(c->'marks') > p_width
                     OR EXISTS (SELECT FROM jsonb_array_elements(c->'marks') AS r(m) WHERE jsonb_typeof(m) NOT IN ('number', 'null')) END;
    IF odd THEN
      RAISE EXCEPTION 'un candidat envoyé n''est pas une référence et ses notes' USING ERRCODE = 'VX002';
    END IF;
    PERFORM check_text('une référence', c->>'reference', 255);
  END LOOP;
  IF (SELECT count(DISTINCT lower(one->>'reference')) FROM jsonb_array_elements(p_candidates) AS r(one))
     <> jsonb_array_length(p_candidates) THEN
    RAISE EXCEPTION 'une référence est donnée deux fois' USING ERRCODE = 'VX002';
  END IF;
END $$;

-- The history publish() copies: each row of a field of the exam (0: a reference), its values
-- numbers or none, its texts short lines.
CREATE OR REPLACE FUNCTION voxa.check_history(p_history jsonb, p_width int) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = voxa, pg_temp AS $$
BEGIN
  IF p_history IS NULL OR jsonb_typeof(p_history) <> 'array' THEN
    RAISE EXCEPTION 'l''historique envoyé n''est pas une liste' USING ERRCODE = 'VX002';
  END IF;
  IF EXISTS (SELECT FROM jsonb_array_elements(p_history) AS r(h)
             WHERE CASE WHEN jsonb_typeof(h) <> 'object' THEN true ELSE
                   CASE WHEN jsonb_typeof(h->'field') = 'number'
                        THEN (h->>'field')::numeric NOT BETWEEN 0 AND p_width OR (h->>'field')::numeric % 1 <> 0
                        ELSE true END
                OR coalesce(jsonb_typeof(h->'old'), 'null') NOT IN ('number', 'null')
                OR coalesce(jsonb_typeof(h->'new'), 'null') NOT IN ('number', 'null')
                OR jsonb_typeof(h->'reference') IS DISTINCT FROM 'string'
                OR EXISTS (SELECT FROM jsonb_each(h) AS t
                           WHERE t.key IN ('reference', 'old_reference', 'new_reference', 'source', 'author', 'candidate', 'time')
                             AND CASE WHEN jsonb_typeof(t.value) NOT IN ('string', 'null') THEN true
                                      ELSE char_length(t.value #>> '{}') > 255 END) END) THEN
    RAISE EXCEPTION 'une ligne de l''historique envoyé n''est pas de la sorte attendue' USING ERRCODE = 'VX002';
  END IF;
END $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA voxa FROM PUBLIC;
GRANT EXECUTE ON FUNCTION voxa.my_exams() TO voxa_marker;
-- Candidates and members are changed by an exam's owners, who need not be voxa_owner: the
-- functions check the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.write_mark(int, bigint, int, real, real, text, bigint),
  voxa.take_questions(int, int, int), voxa.add_candidates(int, text[], text),
  voxa.rename_candidate(int, bigint, text, text), voxa.delete_candidate(int, bigint, text),
  voxa.write_questions(int, jsonb), voxa.set_member(int, name, text), voxa.remove_member(int, name) TO voxa_marker;
GRANT EXECUTE ON FUNCTION voxa.publish(text, text[], jsonb, jsonb, jsonb, boolean) TO voxa_owner;

-- How each exam's marks are reported to the school: the scale the total is brought to, the
-- rounding step in hundredths of a point, always up or to the nearest, the word written for an
-- incomplete copy. One row per exam, none until its owner chose. This block runs as it is on a
-- database installed before it; programs older than it ignore the table.
CREATE TABLE IF NOT EXISTS voxa.mark_scales (
  exam int PRIMARY KEY REFERENCES voxa.exams ON DELETE CASCADE,
  scale int NOT NULL CHECK (scale BETWEEN 1 AND 1000),
  step int NOT NULL CHECK (step IN (1, 10, 25, 50, 100)),
  up boolean NOT NULL,
  incomplete text NOT NULL CHECK (char_length(incomplete) BETWEEN 1 AND 12 AND incomplete !~ '[[:cntrl:]]'));
ALTER TABLE voxa.mark_scales ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS members_read ON voxa.mark_scales;
CREATE POLICY members_read ON voxa.mark_scales FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
GRANT SELECT ON voxa.mark_scales TO voxa_marker;

CREATE OR REPLACE FUNCTION voxa.write_mark_scale(p_exam int, p_scale int, p_step int, p_up boolean, p_incomplete text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  INSERT INTO mark_scales (exam, scale, step, up, incomplete) VALUES (p_exam, p_scale, p_step, p_up, p_incomplete)
    ON CONFLICT (exam) DO UPDATE SET scale = EXCLUDED.scale, step = EXCLUDED.step, up = EXCLUDED.up,
                                     incomplete = EXCLUDED.incomplete;
  PERFORM notify_exam(p_exam, 'scale');
END $$;
REVOKE ALL ON FUNCTION voxa.write_mark_scale(int, int, int, boolean, text) FROM PUBLIC;
-- An exam's owners need not be voxa_owner: the function checks the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.write_mark_scale(int, int, int, boolean, text) TO voxa_marker;

-- The exam's pictures: what its printed answer sheets carry (the exam id's 64 bits as a signed
-- bigint, the paper), the copies printed, the subject's page images, and each scanned page of the
-- candidates' copies. Readable by the exam's members; written by its owners only, through the
-- functions below. This block runs as it is on a database installed before it; programs older
-- than it ignore the tables.
CREATE TABLE IF NOT EXISTS voxa.sheet_setups (
  exam int PRIMARY KEY REFERENCES voxa.exams ON DELETE CASCADE,
  exam_id bigint NOT NULL CHECK (exam_id <> 0),
  paper text NOT NULL CHECK (paper IN ('', 'A4', 'Letter')));
CREATE TABLE IF NOT EXISTS voxa.printed_copies (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  copy int NOT NULL CHECK (copy >= 1),
  candidate bigint NOT NULL CHECK (candidate >= 0), -- 0: a blank copy
  PRIMARY KEY (exam, copy));
CREATE TABLE IF NOT EXISTS voxa.subject_pages (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  position int NOT NULL,
  name text NOT NULL CHECK (name <> ''),
  image bytea NOT NULL CHECK (length(image) > 0),
  PRIMARY KEY (exam, position),
  UNIQUE (exam, name));
CREATE TABLE IF NOT EXISTS voxa.pages (
  id bigserial PRIMARY KEY,
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  state int NOT NULL CHECK (state BETWEEN 0 AND 3), -- filed, double, not recognised, discarded
  copy int NOT NULL CHECK (copy >= 0),
  page int NOT NULL CHECK (page >= 0),
  source text NOT NULL,
  source_index int NOT NULL CHECK (source_index >= 1),
  hash bytea NOT NULL CHECK (length(hash) = 32),
  format text NOT NULL CHECK (format IN ('JPEG', 'PNG')),
  transform float8[] NOT NULL CHECK (cardinality(transform) = 6 AND array_lower(transform, 1) = 1),
  flagged boolean NOT NULL,
  image bytea NOT NULL CHECK (length(image) > 0),
  UNIQUE (exam, hash),
  CHECK (state <> 0 OR (copy >= 1 AND page >= 1)));
CREATE INDEX IF NOT EXISTS pages_exam_copy_page_idx ON voxa.pages (exam, copy, page);
ALTER TABLE voxa.sheet_setups ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.printed_copies ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.subject_pages ENABLE ROW LEVEL SECURITY;
ALTER TABLE voxa.pages ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS members_read ON voxa.sheet_setups;
CREATE POLICY members_read ON voxa.sheet_setups FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.printed_copies;
CREATE POLICY members_read ON voxa.printed_copies FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.subject_pages;
CREATE POLICY members_read ON voxa.subject_pages FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
DROP POLICY IF EXISTS members_read ON voxa.pages;
CREATE POLICY members_read ON voxa.pages FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
GRANT SELECT ON voxa.sheet_setups, voxa.printed_copies, voxa.subject_pages, voxa.pages TO voxa_marker;

-- False, nothing written, when the exam keeps another id: the sheets printed carry it.
CREATE OR REPLACE FUNCTION voxa.write_sheet_setup(p_exam int, p_exam_id bigint, p_paper text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  IF p_exam_id IS NULL OR p_exam_id = 0 OR p_paper IS NULL OR p_paper NOT IN ('', 'A4', 'Letter') THEN
    RAISE EXCEPTION 'l''identifiant de l''examen ou le papier n''est pas celui d''une impression' USING ERRCODE = 'VX002';
  END IF;
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  IF EXISTS (SELECT FROM sheet_setups WHERE exam = p_exam AND exam_id <> p_exam_id) THEN RETURN false; END IF;
  INSERT INTO sheet_setups VALUES (p_exam, p_exam_id, p_paper)
    ON CONFLICT (exam) DO UPDATE SET paper = EXCLUDED.paper;
  RETURN true;
END $$;

-- Records copies printed, all or nothing: 0, or the first copy number kept already (nothing written).
-- Copies are numbered 1 to 99 999 as the codes carry them; each names its candidate, or none (0).
CREATE OR REPLACE FUNCTION voxa.add_printed_copies(p_exam int, p_copies int[], p_candidates bigint[]) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE kept int; one_copy int; its_candidate bigint;
BEGIN
  PERFORM check_owner(p_exam);
  IF cardinality(p_copies) IS DISTINCT FROM cardinality(p_candidates) OR array_ndims(p_copies) > 1 OR array_ndims(p_candidates) > 1 THEN
    RAISE EXCEPTION 'autant de candidats que de copies sont attendus' USING ERRCODE = 'VX002';
  END IF;
  PERFORM check_number('le nombre de copies', cardinality(p_copies), 0, 99999);
  FOR one_copy, its_candidate IN SELECT * FROM unnest(p_copies, p_candidates) LOOP
    PERFORM check_number('la copie', one_copy, 1, 99999);
    PERFORM check_number(format('le candidat de la copie %s', one_copy), its_candidate, 0, 9223372036854775807);
  END LOOP;
  IF (SELECT count(DISTINCT v) FROM unnest(p_copies) AS t(v)) <> cardinality(p_copies) THEN
    RAISE EXCEPTION 'une copie est donnée deux fois' USING ERRCODE = 'VX002';
  END IF;
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT c INTO kept FROM unnest(p_copies) WITH ORDINALITY AS t(c, n)
    WHERE EXISTS (SELECT FROM printed_copies WHERE exam = p_exam AND copy = c) ORDER BY n LIMIT 1;
  IF FOUND THEN RETURN kept; END IF;
  INSERT INTO printed_copies SELECT p_exam, c, k FROM unnest(p_copies, p_candidates) AS t(c, k);
  RETURN 0;
END $$;

-- The subject pages in place of those kept, in the order given.
CREATE OR REPLACE FUNCTION voxa.write_subject_pages(p_exam int, p_names text[], p_images bytea[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE page_name text; page_image bytea;
BEGIN
  PERFORM check_owner(p_exam);
  IF cardinality(p_names) IS DISTINCT FROM cardinality(p_images) OR array_ndims(p_names) > 1 OR array_ndims(p_images) > 1 THEN
    RAISE EXCEPTION 'autant d''images que de noms sont attendues' USING ERRCODE = 'VX002';
  END IF;
  PERFORM check_number('le nombre de pages du sujet', cardinality(p_names), 0, 999);
  FOR page_name, page_image IN SELECT * FROM unnest(p_names, p_images) LOOP
    PERFORM check_text('le nom d''une page du sujet', page_name, 255);
    IF page_name ~ '[/\\]' THEN
      RAISE EXCEPTION 'le nom de la page du sujet « % » n''est pas un nom de fichier', page_name USING ERRCODE = 'VX002';
    END IF;
    PERFORM check_image(format('la page du sujet « %s »', page_name), page_image, ARRAY['BMP', 'GIF', 'JPEG', 'PNG'],
                        64 * 1024 * 1024);
  END LOOP;
  IF (SELECT count(DISTINCT v) FROM unnest(p_names) AS t(v)) <> cardinality(p_names) THEN
    RAISE EXCEPTION 'une page du sujet est donnée deux fois' USING ERRCODE = 'VX002';
  END IF;
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  DELETE FROM subject_pages WHERE exam = p_exam;
  INSERT INTO subject_pages SELECT p_exam, n, name, image FROM unnest(p_names, p_images) WITH ORDINALITY AS t(name, image, n);
END $$;

-- Stores one scanned page. The same image kept already: nothing written, its row given back
-- (already). A filed page whose copy and page are filed already is kept as a double. A page is
-- a JPEG or PNG image of 16 Mo at most, filed under copy 1 to 99 999 and page 1 to 99 (0 and 0
-- when not filed), with a scan's transform.
CREATE OR REPLACE FUNCTION voxa.store_scanned_page(p_exam int, p_state int, p_copy int, p_page int, p_source text,
                                                   p_source_index int, p_hash bytea, p_format text, p_transform float8[],
                                                   p_flagged boolean, p_image bytea,
                                                   OUT page_id bigint, OUT page_state int, OUT already boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_number('l''état de la page', p_state, 0, 3);
  PERFORM check_number('la copie', p_copy, CASE WHEN p_state = 0 THEN 1 ELSE 0 END, 99999);
  PERFORM check_number('la page', p_page, CASE WHEN p_state = 0 THEN 1 ELSE 0 END, 99);
  PERFORM check_text('le fichier scanné', p_source, 255);
  PERFORM check_number('la place de la page dans son fichier', p_source_index, 1, 1000000);
  IF p_hash IS NULL OR length(p_hash) <> 32 OR p_flagged IS NULL OR p_format IS NULL OR p_format NOT IN ('JPEG', 'PNG') THEN
    RAISE EXCEPTION 'l''empreinte, le format ou la marque de la page manque' USING ERRCODE = 'VX002';
  END IF;
  PERFORM check_transform(p_transform);
  PERFORM check_image('la page scannée', p_image, ARRAY[p_format], 16 * 1024 * 1024);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT id, state INTO page_id, page_state FROM pages WHERE exam = p_exam AND hash = p_hash;
  already := FOUND;
  IF already THEN RETURN; END IF;
  page_state := p_state;
  IF p_state = 0 AND EXISTS (SELECT FROM pages WHERE exam = p_exam AND copy = p_copy AND page = p_page AND state = 0) THEN
    page_state := 1;
  END IF;
  INSERT INTO pages (exam, state, copy, page, source, source_index, hash, format, transform, flagged, image)
    VALUES (p_exam, page_state, p_copy, p_page, p_source, p_source_index, p_hash, p_format, p_transform, p_flagged, p_image)
    RETURNING id INTO page_id;
END $$;

-- The teacher's word on a page the codes did not file: 0 done, 1 no such page in the exam, 2 the
-- page is filed (moved only by filing another in its place). Filing it puts a page filed there
-- before among the doubles; discarding keeps the page, listed as discarded.
CREATE OR REPLACE FUNCTION voxa.file_scanned_page(p_exam int, p_id bigint, p_copy int, p_page int, p_transform float8[])
RETURNS int LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE found_state int;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_number('la copie', p_copy, 1, 99999);
  PERFORM check_number('la page', p_page, 1, 99);
  PERFORM check_transform(p_transform);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT state INTO found_state FROM pages WHERE exam = p_exam AND id = p_id;
  IF NOT FOUND THEN RETURN 1; END IF;
  IF found_state = 0 THEN RETURN 2; END IF;
  UPDATE pages SET state = 1 WHERE exam = p_exam AND copy = p_copy AND page = p_page AND state = 0;
  UPDATE pages SET state = 0, copy = p_copy, page = p_page, transform = p_transform, flagged = false WHERE id = p_id;
  RETURN 0;
END $$;

CREATE OR REPLACE FUNCTION voxa.discard_scanned_page(p_exam int, p_id bigint) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE found_state int;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT state INTO found_state FROM pages WHERE exam = p_exam AND id = p_id;
  IF NOT FOUND THEN RETURN 1; END IF;
  IF found_state = 0 THEN RETURN 2; END IF;
  UPDATE pages SET state = 3 WHERE id = p_id;
  RETURN 0;
END $$;

REVOKE ALL ON FUNCTION voxa.file_scanned_page(int, bigint, int, int, float8[]), voxa.discard_scanned_page(int, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION voxa.file_scanned_page(int, bigint, int, int, float8[]), voxa.discard_scanned_page(int, bigint)
  TO voxa_marker;

REVOKE ALL ON FUNCTION voxa.write_sheet_setup(int, bigint, text), voxa.add_printed_copies(int, int[], bigint[]),
  voxa.write_subject_pages(int, text[], bytea[]),
  voxa.store_scanned_page(int, int, int, int, text, int, bytea, text, float8[], boolean, bytea) FROM PUBLIC;
-- An exam's owners need not be voxa_owner: the functions check the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.write_sheet_setup(int, bigint, text), voxa.add_printed_copies(int, int[], bigint[]),
  voxa.write_subject_pages(int, text[], bytea[]),
  voxa.store_scanned_page(int, int, int, int, text, int, bytea, text, float8[], boolean, bytea) TO voxa_marker;

-- Gives a blank copy a new candidate and links them, with the candidate's history row. outcome 0:
-- done, candidate_id holds it; 1: the reference is taken; 2: the copy was not printed; 3: it has
-- its candidate already. Nothing is written unless 0.
CREATE OR REPLACE FUNCTION voxa.give_copy_candidate(p_exam int, p_copy int, p_reference text,
                                                    OUT outcome int, OUT candidate_id bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE kept bigint; width int;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_text('la référence', p_reference, 255);
  SELECT cardinality(field_names) - 1 INTO width FROM exams WHERE id = p_exam FOR UPDATE;
  candidate_id := 0;
  SELECT candidate INTO kept FROM printed_copies WHERE exam = p_exam AND copy = p_copy;
  IF NOT FOUND THEN outcome := 2; RETURN; END IF;
  IF kept <> 0 THEN outcome := 3; RETURN; END IF;
  IF EXISTS (SELECT FROM candidates WHERE exam = p_exam AND lower(reference) = lower(p_reference)) THEN
    outcome := 1; RETURN;
  END IF;
  INSERT INTO candidates (exam, reference, marks) VALUES (p_exam, p_reference, array_fill(NULL::real, ARRAY[width]))
    RETURNING id INTO candidate_id;
  INSERT INTO history (exam, revision, candidate, reference, field, new_reference, source)
    VALUES (p_exam, next_revision(p_exam), candidate_id, p_reference, 0, p_reference, 'copies scannées');
  UPDATE printed_copies SET candidate = candidate_id WHERE exam = p_exam AND copy = p_copy;
  outcome := 0;
END $$;
REVOKE ALL ON FUNCTION voxa.give_copy_candidate(int, int, text) FROM PUBLIC;
-- Owners only: the function checks the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.give_copy_candidate(int, int, text) TO voxa_marker;

-- The exam's maximum kept with its scale, so every member brings totals to the scale from the
-- same points; the subject page each page of the printed sheets carries, kept at the first
-- printing so a barême changed later does not move what was printed; and a notification when
-- the pictures change, so the members' windows show new and re-filed scans. This block runs as
-- it is on a database installed before it; programs older than it ignore what it adds.
ALTER TABLE voxa.mark_scales ADD COLUMN IF NOT EXISTS maximum real CHECK (maximum > 0 AND maximum <= 1e6);

CREATE OR REPLACE FUNCTION voxa.write_mark_scale(p_exam int, p_scale int, p_step int, p_up boolean, p_incomplete text,
                                                 p_maximum real)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  IF p_maximum IS NULL OR p_maximum = 'NaN' OR p_maximum NOT BETWEEN 1e-6 AND 1e6 THEN
    RAISE EXCEPTION 'le maximum de l''examen doit être un nombre de 0 à 1 000 000' USING ERRCODE = 'VX002';
  END IF;
  PERFORM write_mark_scale(p_exam, p_scale, p_step, p_up, p_incomplete);
  UPDATE mark_scales SET maximum = p_maximum WHERE exam = p_exam;
END $$;
REVOKE ALL ON FUNCTION voxa.write_mark_scale(int, int, int, boolean, text, real) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION voxa.write_mark_scale(int, int, int, boolean, text, real) TO voxa_marker;

CREATE TABLE IF NOT EXISTS voxa.sheet_pages (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  page int NOT NULL CHECK (page BETWEEN 1 AND 999),
  name text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 255 AND name !~ '[[:cntrl:]]'),
  PRIMARY KEY (exam, page),
  UNIQUE (exam, name));
ALTER TABLE voxa.sheet_pages ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS members_read ON voxa.sheet_pages;
CREATE POLICY members_read ON voxa.sheet_pages FOR SELECT USING (exam = ANY ((SELECT voxa.my_exams())::int[]));
GRANT SELECT ON voxa.sheet_pages TO voxa_marker;

-- The sheet's pages, page 1 first. The pages kept stay where they are: a list may only add pages
-- after them. False, nothing written, when p_names does not begin with the pages kept.
CREATE OR REPLACE FUNCTION voxa.write_sheet_pages(p_exam int, p_names text[]) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE page_name text;
BEGIN
  PERFORM check_owner(p_exam);
  IF p_names IS NULL OR cardinality(p_names) NOT BETWEEN 1 AND 999 OR array_lower(p_names, 1) <> 1
     OR array_ndims(p_names) <> 1 THEN
    RAISE EXCEPTION 'de 1 à 999 pages sont attendues' USING ERRCODE = 'VX002';
  END IF;
  FOREACH page_name IN ARRAY p_names LOOP
    PERFORM check_text('le nom de la page du sujet', page_name, 255);
  END LOOP;
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  IF EXISTS (SELECT FROM sheet_pages WHERE exam = p_exam AND name IS DISTINCT FROM p_names[page]) THEN
    RETURN false;
  END IF;
  INSERT INTO sheet_pages SELECT p_exam, n, name FROM unnest(p_names) WITH ORDINALITY AS t(name, n)
    ON CONFLICT (exam, page) DO NOTHING;
  RETURN true;
END $$;
REVOKE ALL ON FUNCTION voxa.write_sheet_pages(int, text[]) FROM PUBLIC;
-- Owners only: the function checks the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.write_sheet_pages(int, text[]) TO voxa_marker;

-- Every write of a scanned page, a printed copy or the sheet's pages tells the exam's members'
-- windows, which read the pictures again (one notification per transaction: equal ones merge).
CREATE OR REPLACE FUNCTION voxa.pictures_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
BEGIN
  PERFORM notify_exam(NEW.exam, 'pages');
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION voxa.pictures_changed() FROM PUBLIC;
DROP TRIGGER IF EXISTS pictures_changed ON voxa.pages;
CREATE TRIGGER pictures_changed AFTER INSERT OR UPDATE ON voxa.pages FOR EACH ROW EXECUTE FUNCTION voxa.pictures_changed();
DROP TRIGGER IF EXISTS pictures_changed ON voxa.printed_copies;
CREATE TRIGGER pictures_changed AFTER INSERT OR UPDATE ON voxa.printed_copies
  FOR EACH ROW EXECUTE FUNCTION voxa.pictures_changed();
DROP TRIGGER IF EXISTS pictures_changed ON voxa.sheet_pages;
CREATE TRIGGER pictures_changed AFTER INSERT OR UPDATE ON voxa.sheet_pages
  FOR EACH ROW EXECUTE FUNCTION voxa.pictures_changed();

-- Moves a filed page to another copy printed (a page filed under a mistyped copy), its transform
-- kept: 0 done, 1 no such page in the exam, 2 the page is not filed, 3 the copy was not printed.
-- A page filed there before becomes a double, still listed.
CREATE OR REPLACE FUNCTION voxa.move_scanned_page(p_exam int, p_id bigint, p_copy int, p_page int) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp SET lock_timeout = '2s' AS $$
DECLARE found_state int;
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM check_number('la copie', p_copy, 1, 99999);
  PERFORM check_number('la page', p_page, 1, 99);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT state INTO found_state FROM pages WHERE exam = p_exam AND id = p_id;
  IF NOT FOUND THEN RETURN 1; END IF;
  IF found_state <> 0 THEN RETURN 2; END IF;
  IF NOT EXISTS (SELECT FROM printed_copies WHERE exam = p_exam AND copy = p_copy) THEN RETURN 3; END IF;
  UPDATE pages SET state = 1 WHERE exam = p_exam AND copy = p_copy AND page = p_page AND state = 0 AND id <> p_id;
  UPDATE pages SET copy = p_copy, page = p_page, flagged = false WHERE id = p_id;
  RETURN 0;
END $$;
REVOKE ALL ON FUNCTION voxa.move_scanned_page(int, bigint, int, int) FROM PUBLIC;
-- Owners only: the function checks the role in the exam.
GRANT EXECUTE ON FUNCTION voxa.move_scanned_page(int, bigint, int, int) TO voxa_marker;
