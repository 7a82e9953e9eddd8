-- Remote procedures that exist only in the tests' databases, to exercise the call mechanism.

-- Answers who called (p_caller, from the token) and what it was given.
CREATE FUNCTION api.test_whoami(p_caller uuid, p_params jsonb) RETURNS jsonb LANGUAGE sql AS $$
    SELECT jsonb_build_object('caller', p_caller, 'params', p_params)
$$;

-- Keeps a note for the caller and answers the caller's notes: a procedure acting for a user.
CREATE TABLE api_test_notes (user_id uuid NOT NULL, note text NOT NULL);
CREATE FUNCTION api.test_add_note(p_caller uuid, p_params jsonb) RETURNS jsonb LANGUAGE sql AS $$
    INSERT INTO api_test_notes (user_id, note) VALUES (p_caller, p_params->>'p_note');
    SELECT coalesce(jsonb_agg(note ORDER BY note), '[]'::jsonb) FROM api_test_notes WHERE user_id = p_caller;
$$;

-- Fails with the message it is given, as procedures report "FORBIDDEN" or "RATE_LIMIT".
CREATE FUNCTION api.test_fail(p_caller uuid, p_params jsonb) RETURNS jsonb LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '%', p_params->>'p_message' USING ERRCODE = coalesce(p_params->>'p_sqlstate', 'P0001');
END
$$;

-- Not callable: its signature is not that of a remote procedure.
CREATE FUNCTION api.test_not_remote(p_text text) RETURNS jsonb LANGUAGE sql AS $$
    SELECT to_jsonb(p_text)
$$;
