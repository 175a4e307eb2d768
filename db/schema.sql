-- The competition database as the bridge uses it: the relations it reads, the
-- two views, the functions that take results, and the notice table.
-- Load it as a superuser into an empty database named "velmora".

SET client_min_messages = warning;

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'test') THEN
        CREATE ROLE test LOGIN PASSWORD 'wirf';
    END IF;
END
$$;

CREATE TABLE competitions (
    id          serial PRIMARY KEY,
    name        text NOT NULL,
    startdate   date,
    enddate     date,
    venue       text
);

CREATE TABLE sessions (
    id          serial PRIMARY KEY,
    competition integer NOT NULL REFERENCES competitions (id) ON DELETE CASCADE,
    name        text NOT NULL,
    date        timestamp
);

-- fieldtype: "T" track, "M" a combined event, "V" and "H" the jumps and
-- throws measured in the field, which the photo-finish schedule leaves out. combinedeventsquantity is
-- the number of disciplines of a combined event, 1 (or NULL) for a plain event.
CREATE TABLE eventtypes (
    id                      serial PRIMARY KEY,
    name                    text NOT NULL,
    fieldtype               text,
    combinedeventsquantity  integer
);

CREATE TABLE events (
    id          serial PRIMARY KEY,
    competition integer NOT NULL REFERENCES competitions (id) ON DELETE CASCADE,
    seqno       integer NOT NULL,
    name        text NOT NULL,
    type        integer REFERENCES eventtypes (id)
);
CREATE INDEX events_competition_seqno ON events (competition, seqno);

-- combinedeventtype: the discipline of a round inside a combined event.
CREATE TABLE rounds (
    id                  serial PRIMARY KEY,
    event               integer NOT NULL REFERENCES events (id) ON DELETE CASCADE,
    seqno               integer NOT NULL,
    name                text,
    session             integer REFERENCES sessions (id) ON DELETE SET NULL,
    timescheduled       timestamp,
    combinedeventtype   integer REFERENCES eventtypes (id)
);
CREATE INDEX rounds_event_seqno ON rounds (event, seqno);

CREATE TABLE heats (
    id              serial PRIMARY KEY,
    round           integer NOT NULL REFERENCES rounds (id) ON DELETE CASCADE,
    seqno           integer NOT NULL,
    timescheduled   timestamp
);
CREATE INDEX heats_round_seqno ON heats (round, seqno);

CREATE TABLE teams (
    id      serial PRIMARY KEY,
    name    text NOT NULL
);

CREATE TABLE athletes (
    id          serial PRIMARY KEY,
    firstname   text,
    lastname    text,
    gender      text CHECK (gender IN ('M', 'W')),
    birthdate   date
);

-- A licence belongs to one athlete for one team; licence numbers are issued
-- by the federations and may hold letters.
CREATE TABLE licenses (
    id              serial PRIMARY KEY,
    athlete         integer REFERENCES athletes (id),
    team            integer REFERENCES teams (id),
    licensenumber   text
);
-- Numbers are looked up by value: a licence number stored as ' 0042 ' is
-- number 42. The index holds the number's own text (blanks and leading zeros
-- trimmed), so such a look-up reads the few licences with that text only.
CREATE INDEX licenses_licensenumber_trimmed ON licenses ((ltrim(btrim(licensenumber, E' \t\n\x0B\f\r'), '0')));

-- An athlete's entry in one competition, with the bib of that competition
-- (text: bibs may be empty until they are assigned).
CREATE TABLE competitors (
    id          serial PRIMARY KEY,
    competition integer NOT NULL REFERENCES competitions (id) ON DELETE CASCADE,
    athlete     integer NOT NULL REFERENCES athletes (id),
    license     integer REFERENCES licenses (id),
    bib         text
);
CREATE INDEX competitors_competition ON competitors (competition);
CREATE INDEX competitors_license ON competitors (license);
-- Bibs by value within a competition, as licence numbers above.
CREATE INDEX competitors_competition_bib_trimmed
    ON competitors (competition, (ltrim(btrim(bib, E' \t\n\x0B\f\r'), '0')));

-- A place in a heat: one athlete, or a relay team.
CREATE TABLE participations (
    id              serial PRIMARY KEY,
    heat            integer NOT NULL REFERENCES heats (id) ON DELETE CASCADE,
    laneorder       integer,
    initialorder    integer
);
CREATE INDEX participations_heat ON participations (heat);

-- The persons of a participation; seqno is the running order in a relay,
-- 1 for an individual.
CREATE TABLE participants (
    id              serial PRIMARY KEY,
    participation   integer NOT NULL REFERENCES participations (id) ON DELETE CASCADE,
    competitor      integer NOT NULL REFERENCES competitors (id),
    seqno           integer NOT NULL DEFAULT 1
);
CREATE INDEX participants_participation ON participants (participation);

-- Notices for the other programs of the family.
CREATE TABLE whatishappening (
    id      serial PRIMARY KEY,
    type    text NOT NULL,
    data    text,
    created timestamptz NOT NULL DEFAULT now()
);

-- One row per person of a participation (a relay has several).
CREATE VIEW _participants AS
SELECT participations.id            AS participations_id,
       participations.heat          AS participations_heat,
       participations.laneorder     AS participations_laneorder,
       participations.initialorder  AS participations_initialorder,
       participants.id              AS participants_id,
       participants.seqno           AS participants_seqno,
       competitors.id               AS competitors_id,
       competitors.competition      AS competitors_competition,
       competitors.license          AS competitors_license,
       competitors.bib              AS competitors_bib
  FROM participations
  JOIN participants ON participants.participation = participations.id
  JOIN competitors ON competitors.id = participants.competitor;

CREATE VIEW _competitors AS
SELECT competitors.id           AS competitors_id,
       competitors.competition  AS competitors_competition,
       competitors.bib          AS competitors_bib,
       athletes.id              AS athletes_id,
       athletes.firstname       AS athletes_firstname,
       athletes.lastname        AS athletes_lastname,
       athletes.gender          AS athletes_gender,
       athletes.birthdate       AS athletes_birthdate,
       licenses.id              AS licenses_id,
       licenses.licensenumber   AS licenses_licensenumber,
       teams.id                 AS teams_id,
       teams.name               AS teams_name
  FROM competitors
  JOIN athletes ON athletes.id = competitors.athlete
  LEFT JOIN licenses ON licenses.id = competitors.license
  LEFT JOIN teams ON teams.id = licenses.team;

-- Results as the timing systems deliver them; every call is kept.
CREATE TABLE photofinishresults (
    id              serial PRIMARY KEY,
    participation   integer NOT NULL REFERENCES participations (id) ON DELETE CASCADE,
    time            numeric NOT NULL,
    wind            numeric,
    system          varchar NOT NULL,
    attempt         smallint NOT NULL,
    timingkind      varchar NOT NULL,
    flags           integer NOT NULL,
    stored          timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE heatlog (
    id              serial PRIMARY KEY,
    participation   integer NOT NULL,
    system          varchar NOT NULL,
    logged          timestamptz NOT NULL DEFAULT now()
);

-- Stores one result. A participation that does not exist is refused, so the
-- caller learns that the result was not stored.
CREATE FUNCTION photofinishresult(p_participation integer, p_time numeric, p_wind numeric,
                                  p_system varchar, p_attempt smallint,
                                  p_timingkind varchar, p_flags integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    new_id integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM participations WHERE id = p_participation) THEN
        RAISE EXCEPTION 'participation % does not exist', p_participation;
    END IF;
    INSERT INTO photofinishresults (participation, time, wind, system, attempt, timingkind, flags)
    VALUES (p_participation, p_time, p_wind, p_system, p_attempt, p_timingkind, p_flags)
    RETURNING id INTO new_id;
    RETURN new_id;
END
$$;

CREATE FUNCTION zentraviklogheat(p_participation integer, p_system varchar)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO heatlog (participation, system) VALUES (p_participation, p_system);
END
$$;

GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA public TO test;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO test;
