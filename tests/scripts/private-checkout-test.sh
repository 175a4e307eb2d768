#!/usr/bin/env bash
# The database scripts used from a checkout that only its owner can enter (a
# clone in root's 0700 home folder, or in a mktemp -d folder): creating the
# cluster, loading SQL files of the checkout, querying and restarting must all
# work, although the postgres account cannot read the checkout or start there.
# Runs inside scripts/with-private-net.sh.
#   private-checkout-test.sh SOURCE_DIR
set -euo pipefail

source_dir=${1:?source directory}
if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  echo "private-checkout-test: run me inside scripts/with-private-net.sh" >&2
  exit 3
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "private-checkout-test: needs root, where the server runs as the postgres account" >&2
  exit 1
fi

home=$(mktemp -d /tmp/velmora-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
checkout=$home/checkout
mkdir "$checkout"
cp -a "$source_dir/scripts" "$source_dir/db" "$checkout/"
chmod 0700 "$home" "$checkout"
cat >"$checkout/db/extra.sql" <<'SQL'
CREATE TABLE private_checkout_probe (word text);
INSERT INTO private_checkout_probe VALUES ('loaded');
SQL
chmod 0600 "$checkout/db/extra.sql"

# The account the server runs as must really be shut out, or this proves nothing.
if runuser -u postgres -- test -r "$checkout/db/schema.sql"; then
  echo "private-checkout-test: the postgres account can read the copy, nothing to test" >&2
  exit 1
fi

cd "$checkout"
scripts/with-test-db.sh --demo bash -c '
  set -euo pipefail
  scripts/pg-cluster.sh load "$VELMORA_PG_DIR" db/extra.sql
  scripts/pg-cluster.sh restart "$VELMORA_PG_DIR"
  echo "probe: $(scripts/pg-cluster.sh psql "$VELMORA_PG_DIR" -At -c "SELECT word FROM private_checkout_probe")"
  echo "competitions: $(scripts/pg-cluster.sh psql "$VELMORA_PG_DIR" -At -c "SELECT count(*) > 0 FROM competitions")"
' >"$home/out.txt" 2>&1 || { cat "$home/out.txt"; echo "FAILED: the scripts did not run from the private checkout"; exit 1; }
cat "$home/out.txt"

fail=0
grep -qx "probe: loaded" "$home/out.txt" || { echo "FAILED: the extra SQL file was not loaded"; fail=1; }
grep -qx "competitions: t" "$home/out.txt" || { echo "FAILED: the demo meeting was not loaded"; fail=1; }
exit $fail
