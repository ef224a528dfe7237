-- The station's observation store: six tables, created in the database in use.
-- Safe to run again: nothing that exists is changed.
--
-- Keys of scans, hits and hit data records are assigned by the server. Date-times are UTC and
-- are written and read as text; the end time of a scan that is still open is
-- 0001-01-01 00:00:00. Frequencies are whole hertz in 64 bits. Floating columns are DOUBLE so
-- that single-precision values come back exactly as they were written.

CREATE TABLE IF NOT EXISTS constellations (
  const_id        INT NOT NULL AUTO_INCREMENT,
  ra_group        INT NOT NULL DEFAULT 0,        -- hour of right ascension of the centre
  name            VARCHAR(64) NOT NULL DEFAULT '',
  abbrevs         VARCHAR(16) NOT NULL DEFAULT '',
  genitive        VARCHAR(64) NOT NULL DEFAULT '',
  brightest_star  VARCHAR(64) NOT NULL DEFAULT '',
  meaning         VARCHAR(128) NOT NULL DEFAULT '',
  PRIMARY KEY (const_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS targets (
  target_id       INT NOT NULL AUTO_INCREMENT,
  name            VARCHAR(100) NOT NULL DEFAULT '',
  const_id        INT NOT NULL DEFAULT 0,
  right_ascension DOUBLE NOT NULL DEFAULT 0,     -- hours, J2000
  declination     DOUBLE NOT NULL DEFAULT 0,     -- degrees, J2000
  lowest_freq     BIGINT NOT NULL DEFAULT 0,     -- Hz
  highest_freq    BIGINT NOT NULL DEFAULT 0,     -- Hz
  spectral_type   VARCHAR(32) NOT NULL DEFAULT '',
  max_mag         DOUBLE NOT NULL DEFAULT 0,     -- visual magnitude
  bayer_ref       VARCHAR(32) NOT NULL DEFAULT '',
  ra_hr           INT NOT NULL DEFAULT 0,
  ra_min          INT NOT NULL DEFAULT 0,
  ra_sec          DOUBLE NOT NULL DEFAULT 0,
  dec_sign        CHAR(1) NOT NULL DEFAULT '+',
  dec_deg         INT NOT NULL DEFAULT 0,
  dec_min         INT NOT NULL DEFAULT 0,
  dec_sec         DOUBLE NOT NULL DEFAULT 0,
  notes           TEXT,
  PRIMARY KEY (target_id),
  KEY targets_const_id (const_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS scans (
  scan_id         INT NOT NULL AUTO_INCREMENT,
  target_id       INT NOT NULL DEFAULT 0,
  grid_square     VARCHAR(64) NOT NULL DEFAULT '',
  start_date_time DATETIME NOT NULL DEFAULT '0001-01-01 00:00:00',
  end_date_time   DATETIME NOT NULL DEFAULT '0001-01-01 00:00:00',
  start_freq      BIGINT NOT NULL DEFAULT 0,
  end_freq        BIGINT NOT NULL DEFAULT 0,
  hits            INT NOT NULL DEFAULT 0,        -- hit data records of the scan's hit
  notes           TEXT,
  PRIMARY KEY (scan_id),
  KEY scans_target_id (target_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS hits (
  hit_id          INT NOT NULL AUTO_INCREMENT,
  scan_id         INT NOT NULL DEFAULT 0,
  date_time       DATETIME NOT NULL DEFAULT '0001-01-01 00:00:00',
  freq            BIGINT NOT NULL DEFAULT 0,
  amplitude       DOUBLE NOT NULL DEFAULT 0,
  ambiant         INT NULL,
  et_bin          INT NOT NULL DEFAULT 0,
  declination     DOUBLE NOT NULL DEFAULT 0,
  right_ascension DOUBLE NOT NULL DEFAULT 0,
  falsified       BOOLEAN NOT NULL DEFAULT FALSE,
  false_by        TEXT NULL,
  notes           TEXT,
  PRIMARY KEY (hit_id),
  KEY hits_scan_id (scan_id),
  KEY hits_freq (freq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS zoki_data (
  zoki_data_id    INT NOT NULL AUTO_INCREMENT,
  hit_id          INT NOT NULL DEFAULT 0,
  date_time       DATETIME NOT NULL DEFAULT '0001-01-01 00:00:00',
  amplitude       DOUBLE NOT NULL DEFAULT 0,
  jpg_file_name   TEXT,
  wav_file_name   TEXT,
  zml             MEDIUMTEXT,                    -- the whole station document
  PRIMARY KEY (zoki_data_id),
  KEY zoki_data_hit_id (hit_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS birds (
  bird_id         INT NOT NULL AUTO_INCREMENT,
  scan_id         INT NOT NULL DEFAULT 0,
  date_time       DATETIME NOT NULL DEFAULT '0001-01-01 00:00:00',
  freq            BIGINT NOT NULL DEFAULT 0,     -- Hz
  amplitude       DOUBLE NOT NULL DEFAULT 0,
  ambiant         DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (bird_id),
  KEY birds_freq (freq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
