-- Limits on attempts (failed password sign-ins, sign-ups, password-reset requests) per client
-- address and per e-mail address, kept here so that every instance of the server counts the
-- same attempts. A key is "<kind>:<address or e-mail>".

CREATE TABLE auth.attempt_limits (
    key text PRIMARY KEY,
    window_start timestamptz NOT NULL,
    attempts integer NOT NULL,
    -- Each block lasts twice as long as the one before it, until a whole window passes
    -- after a block without one.
    blocks integer NOT NULL DEFAULT 0,
    blocked_until timestamptz
);

-- Seconds until every one of the keys may try again (0: now).
CREATE FUNCTION auth.attempt_wait(p_keys text[]) RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT coalesce(max(ceil(extract(epoch FROM blocked_until - now())))::integer, 0)
    FROM auth.attempt_limits WHERE key = ANY (p_keys) AND blocked_until > now()
$$;

-- Counts one attempt for each key, blocking a key that reaches p_limit within the window,
-- and answers the wait now in force (0: the attempt may go on). A key that is blocked
-- already is not counted again.
CREATE FUNCTION auth.take_attempt(p_keys text[], p_limit integer, p_window_seconds integer)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    v_window interval := make_interval(secs => p_window_seconds);
    v_wait integer := auth.attempt_wait(p_keys);
BEGIN
    IF v_wait > 0 THEN
        RETURN v_wait;
    END IF;
    INSERT INTO auth.attempt_limits AS a (key, window_start, attempts)
    SELECT k, now(), 1 FROM unnest(p_keys) AS k
    ON CONFLICT (key) DO UPDATE SET
        blocks = CASE WHEN a.blocked_until IS NOT NULL AND a.blocked_until + v_window < now() THEN 0 ELSE a.blocks END,
        window_start = CASE WHEN a.window_start + v_window < now() THEN now() ELSE a.window_start END,
        attempts = CASE WHEN a.window_start + v_window < now() THEN 1 ELSE a.attempts + 1 END;
    UPDATE auth.attempt_limits SET
        blocked_until = now() + v_window * power(2, least(blocks, 10)),
        blocks = blocks + 1, attempts = 0, window_start = now()
    WHERE key = ANY (p_keys) AND attempts >= p_limit;
    -- Keys quiet for a day are forgotten, now and then, so that the table does not keep every
    -- address ever tried.
    IF random() < 0.01 THEN
        DELETE FROM auth.attempt_limits
        WHERE window_start < now() - v_window - interval '1 day'
          AND coalesce(blocked_until, window_start) < now() - v_window - interval '1 day';
    END IF;
    RETURN 0;
END
$$;
