-- The VOXA exams on a PostgreSQL server: exam-keyed tables in the schema voxa. Run once per
-- database by its administrator (a superuser or the database owner with CREATEROLE). Clients only
-- read the tables and call the functions below, which write with their history row and set the
-- author from session_user: a client can neither skip the history nor name another author.
-- Group roles: voxa_owner (publishes, changes candidates of the exams it published) and
-- voxa_marker (marks and penalties only). Logins are made members of one of them.
DO $roles$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'voxa_marker') THEN CREATE ROLE voxa_marker NOLOGIN; END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'voxa_owner') THEN CREATE ROLE voxa_owner NOLOGIN; END IF;
END $roles$;
GRANT voxa_marker TO voxa_owner;

CREATE SCHEMA voxa;
REVOKE ALL ON SCHEMA voxa FROM PUBLIC;
GRANT USAGE ON SCHEMA voxa TO voxa_marker;

CREATE TABLE voxa.schema_version (version int NOT NULL);
INSERT INTO voxa.schema_version VALUES (1);

CREATE TABLE voxa.exams (
  id serial PRIMARY KEY,
  name text NOT NULL UNIQUE,
  owner name NOT NULL DEFAULT session_user,
  field_names text[] NOT NULL,      -- Numéro, the questions, Minoration
  questions jsonb NOT NULL,         -- the barême, one object per question
  revision bigint NOT NULL DEFAULT 0, -- the last history row's; its row lock orders the writes
  published timestamptz NOT NULL DEFAULT now());

CREATE TABLE voxa.candidates (
  id bigserial PRIMARY KEY,
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  reference text NOT NULL,
  marks real[] NOT NULL);           -- marks[field]: the questions, then the penalty; NULL = none
CREATE INDEX ON voxa.candidates (exam, lower(reference));

-- The change feed: revision counts per exam, in commit order (the exam row is locked first).
CREATE TABLE voxa.history (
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
CREATE INDEX ON voxa.history (exam, request) WHERE request IS NOT NULL;

-- Questions a teacher has taken ("Je corrige : 1a–2b"): the others' walks skip them.
CREATE TABLE voxa.takers (
  exam int NOT NULL REFERENCES voxa.exams ON DELETE CASCADE,
  question int NOT NULL,            -- 1 … question count
  login name NOT NULL,
  PRIMARY KEY (exam, question));

GRANT SELECT ON voxa.schema_version, voxa.exams, voxa.candidates, voxa.history, voxa.takers TO voxa_marker;

-- Locks the exam and gives the next revision; raises when the exam is gone.
CREATE FUNCTION voxa.next_revision(p_exam int) RETURNS bigint
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
DECLARE rev bigint;
BEGIN
  UPDATE exams SET revision = revision + 1 WHERE id = p_exam RETURNING revision INTO rev;
  IF NOT FOUND THEN RAISE EXCEPTION 'exam % is gone', p_exam USING ERRCODE = 'no_data_found'; END IF;
  PERFORM pg_notify('voxa_exam_' || p_exam, rev::text);
  RETURN rev;
END $$;

-- Raises unless the caller published the exam.
CREATE FUNCTION voxa.check_owner(p_exam int) RETURNS void
LANGUAGE plpgsql SET search_path = voxa, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT FROM exams WHERE id = p_exam AND owner = session_user) THEN
    RAISE EXCEPTION 'only the owner may change the candidates' USING ERRCODE = 'insufficient_privilege';
  END IF;
END $$;

-- Writes one cell when it still holds p_old. outcome 0: written; 1: refused, value_now holds the
-- value now; 2: the candidate is gone.
CREATE FUNCTION voxa.write_mark(p_exam int, p_candidate bigint, p_field int, p_old real, p_new real,
                                p_source text, p_request bigint, OUT outcome int, OUT value_now real)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
DECLARE ref text; rev bigint;
BEGIN
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  UPDATE candidates SET marks[p_field] = p_new
    WHERE id = p_candidate AND exam = p_exam AND marks[p_field] IS NOT DISTINCT FROM p_old
    RETURNING reference INTO ref;
  IF NOT FOUND THEN
    SELECT marks[p_field] INTO value_now FROM candidates WHERE id = p_candidate AND exam = p_exam;
    outcome := CASE WHEN FOUND THEN 1 ELSE 2 END;
    RETURN;
  END IF;
  rev := next_revision(p_exam);
  INSERT INTO history (exam, revision, candidate, reference, field, old_value, new_value, source, request)
    VALUES (p_exam, rev, p_candidate, ref, p_field, p_old, p_new, p_source, p_request);
  outcome := 0; value_now := p_new;
END $$;

-- Adds each reference not yet in the exam (case ignored); the new ids in order, 0 for a taken one.
CREATE FUNCTION voxa.add_candidates(p_exam int, p_references text[], p_source text) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
DECLARE ids bigint[] := '{}'; r text; new_id bigint; width int;
BEGIN
  PERFORM check_owner(p_exam);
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
CREATE FUNCTION voxa.rename_candidate(p_exam int, p_candidate bigint, p_old text, p_new text,
                                      OUT outcome int, OUT reference_now text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
BEGIN
  PERFORM check_owner(p_exam);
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

-- False when the candidate was gone already.
CREATE FUNCTION voxa.delete_candidate(p_exam int, p_candidate bigint, p_reference text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
BEGIN
  PERFORM check_owner(p_exam);
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  DELETE FROM candidates WHERE id = p_candidate AND exam = p_exam;
  IF NOT FOUND THEN RETURN false; END IF;
  INSERT INTO history (exam, revision, candidate, reference, field, old_reference, source)
    VALUES (p_exam, next_revision(p_exam), p_candidate, p_reference, 0, p_reference, 'clavier');
  RETURN true;
END $$;

-- The caller takes questions p_first … p_last and gives back those it held; p_first > p_last only
-- gives back. Refused, nothing changed, when one is held by someone else: returns that login.
CREATE FUNCTION voxa.take_questions(p_exam int, p_first int, p_last int) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
DECLARE holder name;
BEGIN
  PERFORM 1 FROM exams WHERE id = p_exam FOR UPDATE;
  SELECT login INTO holder FROM takers
    WHERE exam = p_exam AND question BETWEEN p_first AND p_last AND login <> session_user LIMIT 1;
  IF FOUND THEN RETURN holder; END IF;
  DELETE FROM takers WHERE exam = p_exam AND login = session_user;
  INSERT INTO takers SELECT p_exam, q, session_user FROM generate_series(p_first, p_last) AS q;
  PERFORM pg_notify('voxa_exam_' || p_exam, 'takers');
  RETURN '';
END $$;

CREATE FUNCTION voxa.write_questions(p_exam int, p_questions jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
BEGIN
  PERFORM check_owner(p_exam);
  UPDATE exams SET questions = p_questions WHERE id = p_exam;
END $$;

-- Copies an exam: p_candidates [{"id", "reference", "marks": [...]}], p_history [{"candidate"
-- (a file id), "reference", "field", "old", "new", "old_reference", "new_reference", "source",
-- "author", "time"}]. An exam of that name is replaced only when the caller owns it and asks to.
CREATE FUNCTION voxa.publish(p_name text, p_fields text[], p_questions jsonb, p_candidates jsonb,
                             p_history jsonb, p_replace boolean) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = voxa, pg_temp AS $$
DECLARE e int; c jsonb; h jsonb; new_id bigint; ids jsonb := '{}'; rev bigint := 0;
BEGIN
  SELECT id INTO e FROM exams WHERE name = p_name FOR UPDATE;
  IF FOUND THEN
    IF NOT p_replace THEN
      RAISE EXCEPTION 'exam % exists', p_name USING ERRCODE = 'unique_violation';
    END IF;
    PERFORM check_owner(e);
    DELETE FROM exams WHERE id = e;
  END IF;
  INSERT INTO exams (name, field_names, questions) VALUES (p_name, p_fields, p_questions) RETURNING id INTO e;
  FOR c IN SELECT * FROM jsonb_array_elements(p_candidates) LOOP
    INSERT INTO candidates (exam, reference, marks)
      VALUES (e, c->>'reference',
              ARRAY(SELECT (m #>> '{}')::real FROM jsonb_array_elements(c->'marks') WITH ORDINALITY AS t(m, n) ORDER BY n))
      RETURNING id INTO new_id;
    ids := ids || jsonb_build_object(c->>'id', new_id);
  END LOOP;
  FOR h IN SELECT * FROM jsonb_array_elements(p_history) LOOP
    rev := rev + 1;
    INSERT INTO history (exam, revision, time, candidate, reference, field, old_value, new_value,
                         old_reference, new_reference, source, file_author)
      VALUES (e, rev, coalesce((h->>'time')::timestamptz, now()), coalesce((ids->>(h->>'candidate'))::bigint, 0),
              h->>'reference', (h->>'field')::int, (h->>'old')::real, (h->>'new')::real,
              h->>'old_reference', h->>'new_reference', h->>'source', h->>'author');
  END LOOP;
  UPDATE exams SET revision = rev WHERE id = e;
  RETURN e;
END $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA voxa FROM PUBLIC;
GRANT EXECUTE ON FUNCTION voxa.write_mark(int, bigint, int, real, real, text, bigint),
  voxa.take_questions(int, int, int) TO voxa_marker;
GRANT EXECUTE ON FUNCTION voxa.add_candidates(int, text[], text), voxa.rename_candidate(int, bigint, text, text),
  voxa.delete_candidate(int, bigint, text), voxa.write_questions(int, jsonb),
  voxa.publish(text, text[], jsonb, jsonb, jsonb, boolean) TO voxa_owner;
