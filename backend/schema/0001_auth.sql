-- Accounts, sessions and refresh tokens behind the authentication endpoints. Every operation
-- the server runs is one of the functions below, so each is one round trip and one
-- transaction: a sign-up that is answered has its user, flow state, session and token
-- committed together, and one that is not has none of them.

CREATE SCHEMA auth;

CREATE TABLE auth.users (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    email text NOT NULL UNIQUE CHECK (email <> '' AND email = lower(email)),
    -- argon2id in its standard encoded form (parameters and salt included).
    encrypted_password text NOT NULL CHECK (encrypted_password LIKE '$argon2id$%'),
    user_metadata jsonb NOT NULL DEFAULT '{}' CHECK (jsonb_typeof(user_metadata) = 'object'),
    email_confirmed_at timestamptz,
    confirmation_sent_at timestamptz,
    recovery_sent_at timestamptz,
    last_sign_in_at timestamptz,
    -- Set by an administrator (see backend/README.md); a banned user can neither sign in nor
    -- use a session.
    banned_until timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE auth.sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    refreshed_at timestamptz,
    -- The end of a time-boxed session (the server's --session-timebox); NULL: no end.
    not_after timestamptz
);
CREATE INDEX sessions_user_id ON auth.sessions (user_id);

-- Only the SHA-256 of a refresh token is kept. A renewal revokes the token it used and
-- records it as the parent of the new one.
CREATE TABLE auth.refresh_tokens (
    token_hash bytea PRIMARY KEY CHECK (length(token_hash) = 32),
    session_id uuid NOT NULL REFERENCES auth.sessions ON DELETE CASCADE,
    parent bytea,
    revoked boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX refresh_tokens_session_id ON auth.refresh_tokens (session_id);

-- The PKCE challenge that came with a sign-up or a password-reset request.
CREATE TABLE auth.flow_states (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    code_challenge text NOT NULL,
    code_challenge_method text NOT NULL CHECK (code_challenge_method IN ('s256', 'plain')),
    authentication_method text NOT NULL CHECK (authentication_method IN ('email/signup', 'recovery')),
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX flow_states_user_id ON auth.flow_states (user_id);

-- Remote procedures: every function api.<name>(p_caller uuid, p_params jsonb) RETURNS jsonb is
-- callable as POST /rest/v1/rpc/<name>. p_caller is the user id of the verified access token;
-- a procedure acts for that user only and never for an id found in p_params.
CREATE SCHEMA api;

CREATE FUNCTION auth.iso(t timestamptz) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;

-- The user object of the authentication answers.
CREATE FUNCTION auth.user_json(u auth.users) RETURNS jsonb LANGUAGE sql STABLE AS $$
    SELECT jsonb_build_object(
        'id', u.id,
        'aud', 'authenticated',
        'role', 'authenticated',
        'email', u.email,
        'phone', '',
        'email_confirmed_at', auth.iso(u.email_confirmed_at),
        'confirmed_at', auth.iso(u.email_confirmed_at),
        'confirmation_sent_at', auth.iso(u.confirmation_sent_at),
        'recovery_sent_at', auth.iso(u.recovery_sent_at),
        'last_sign_in_at', auth.iso(u.last_sign_in_at),
        'app_metadata', jsonb_build_object('provider', 'email', 'providers', jsonb_build_array('email')),
        'user_metadata', u.user_metadata,
        'identities', '[]'::jsonb,
        'created_at', auth.iso(u.created_at),
        'updated_at', auth.iso(u.updated_at),
        'is_anonymous', false)
$$;

CREATE FUNCTION auth.open_session(p_user uuid, p_refresh_hash bytea, p_not_after timestamptz)
RETURNS uuid LANGUAGE plpgsql AS $$
DECLARE
    new_session uuid;
BEGIN
    INSERT INTO auth.sessions (user_id, not_after) VALUES (p_user, p_not_after) RETURNING id INTO new_session;
    INSERT INTO auth.refresh_tokens (token_hash, session_id) VALUES (p_refresh_hash, new_session);
    RETURN new_session;
END
$$;

-- A new user; with p_refresh_hash (a confirmed sign-up) also its first session.
-- Answers {"user", "session_id"} or {"error": "user_already_exists"}.
CREATE FUNCTION auth.sign_up(p_email text, p_password_hash text, p_metadata jsonb, p_confirmed boolean,
                             p_challenge text, p_challenge_method text, p_refresh_hash bytea,
                             p_not_after timestamptz)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
    u auth.users;
    new_session uuid;
BEGIN
    INSERT INTO auth.users (email, encrypted_password, user_metadata, email_confirmed_at, confirmation_sent_at)
    VALUES (p_email, p_password_hash, p_metadata, CASE WHEN p_confirmed THEN now() END,
            CASE WHEN NOT p_confirmed THEN now() END)
    ON CONFLICT (email) DO NOTHING
    RETURNING * INTO u;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('error', 'user_already_exists');
    END IF;
    IF p_challenge IS NOT NULL THEN
        INSERT INTO auth.flow_states (user_id, code_challenge, code_challenge_method, authentication_method)
        VALUES (u.id, p_challenge, p_challenge_method, 'email/signup');
    END IF;
    IF p_refresh_hash IS NOT NULL THEN
        UPDATE auth.users SET last_sign_in_at = now() WHERE id = u.id RETURNING * INTO u;
        new_session := auth.open_session(u.id, p_refresh_hash, p_not_after);
    END IF;
    RETURN jsonb_build_object('user', auth.user_json(u), 'session_id', new_session);
END
$$;

-- A password sign-in that the server has verified. Answers {"user", "session_id"}.
CREATE FUNCTION auth.sign_in(p_user uuid, p_refresh_hash bytea, p_not_after timestamptz)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
    u auth.users;
BEGIN
    UPDATE auth.users SET last_sign_in_at = now() WHERE id = p_user RETURNING * INTO u;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('error', 'user_not_found');
    END IF;
    RETURN jsonb_build_object('user', auth.user_json(u), 'session_id', auth.open_session(u.id, p_refresh_hash, p_not_after));
END
$$;

-- Renewal: p_old is retired and p_new takes its place in the same session. A token that was
-- already retired is refused, and, as a sign that it was copied, every token of its session is
-- revoked with it. Answers {"user", "session_id"} or {"error": code}.
CREATE FUNCTION auth.refresh_session(p_old bytea, p_new bytea)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
    t auth.refresh_tokens;
    s auth.sessions;
    u auth.users;
BEGIN
    SELECT * INTO t FROM auth.refresh_tokens WHERE token_hash = p_old FOR UPDATE;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('error', 'refresh_token_not_found');
    END IF;
    IF t.revoked THEN
        UPDATE auth.refresh_tokens SET revoked = true WHERE session_id = t.session_id AND NOT revoked;
        RETURN jsonb_build_object('error', 'refresh_token_already_used');
    END IF;
    SELECT * INTO s FROM auth.sessions WHERE id = t.session_id;
    IF s.not_after IS NOT NULL AND s.not_after <= now() THEN
        RETURN jsonb_build_object('error', 'session_expired');
    END IF;
    SELECT * INTO u FROM auth.users WHERE id = s.user_id;
    IF u.banned_until IS NOT NULL AND u.banned_until > now() THEN
        RETURN jsonb_build_object('error', 'user_banned');
    END IF;
    UPDATE auth.refresh_tokens SET revoked = true WHERE token_hash = p_old;
    INSERT INTO auth.refresh_tokens (token_hash, session_id, parent) VALUES (p_new, s.id, p_old);
    UPDATE auth.sessions SET refreshed_at = now() WHERE id = s.id;
    RETURN jsonb_build_object('user', auth.user_json(u), 'session_id', s.id);
END
$$;

-- The identity check of every authenticated call, after the token's signature and expiry:
-- the user exists and is not banned, and the token's session is still the user's and open.
-- Answers {"user"} or {"error": code}.
CREATE FUNCTION auth.check_session(p_user uuid, p_session uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
    u auth.users;
    s auth.sessions;
BEGIN
    SELECT * INTO u FROM auth.users WHERE id = p_user;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('error', 'user_not_found');
    END IF;
    IF u.banned_until IS NOT NULL AND u.banned_until > now() THEN
        RETURN jsonb_build_object('error', 'user_banned');
    END IF;
    SELECT * INTO s FROM auth.sessions WHERE id = p_session AND user_id = p_user;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('error', 'session_not_found');
    END IF;
    IF s.not_after IS NOT NULL AND s.not_after <= now() THEN
        RETURN jsonb_build_object('error', 'session_expired');
    END IF;
    RETURN jsonb_build_object('user', auth.user_json(u));
END
$$;

-- Sign-out: "local" ends the given session, "others" every other session of the user,
-- "global" all of them.
CREATE FUNCTION auth.sign_out(p_user uuid, p_session uuid, p_scope text)
RETURNS void LANGUAGE sql AS $$
    DELETE FROM auth.sessions
    WHERE user_id = p_user
      AND CASE p_scope WHEN 'local' THEN id = p_session
                       WHEN 'others' THEN id <> p_session
                       ELSE true END
$$;

CREATE FUNCTION auth.set_password(p_user uuid, p_password_hash text)
RETURNS jsonb LANGUAGE sql AS $$
    UPDATE auth.users SET encrypted_password = p_password_hash, updated_at = now() WHERE id = p_user
    RETURNING auth.user_json(users)
$$;

-- A password-reset request for a known address: marks the request and keeps its PKCE challenge.
CREATE FUNCTION auth.note_recovery(p_email text, p_challenge text, p_challenge_method text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    known_user uuid;
BEGIN
    UPDATE auth.users SET recovery_sent_at = now() WHERE email = p_email RETURNING id INTO known_user;
    IF FOUND AND p_challenge IS NOT NULL THEN
        INSERT INTO auth.flow_states (user_id, code_challenge, code_challenge_method, authentication_method)
        VALUES (known_user, p_challenge, p_challenge_method, 'recovery');
    END IF;
END
$$;
