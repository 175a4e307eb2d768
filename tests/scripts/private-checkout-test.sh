#!/usr/bin/env bash
# The database scripts used from a checkout that only its owner can enter (a
# clone in root's 0700 home folder, or in a mktemp -d folder): creating the
# cluster, making cluster templates and copying them, loading SQL files of the
# checkout, querying and restarting must all work, although the postgres
# account cannot read the checkout or start there.
# Runs inside scripts/with-private-net.sh.
#   private-checkout-test.sh SOURCE_DIR
set -euo pipefail

source_dir=${1:?source directory}
if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  echo "private-checkout-test: run me inside scripts/with-private-net.sh" >&2
  exit 3
fi
# Only root's server runs as another account; anyone else's is their own.
if [ "$(id -u)" -ne 0 ]; then
  echo "private-checkout-test: nothing to test unless root, whose server runs as the postgres account" >&2
  exit 77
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

# Once with a cluster made from scratch, once with copies of templates that
# the private checkout made, as scripts/test.sh makes them.
templates=$(mktemp -d /tmp/velmora-pg-templates.XXXXXX)
chmod 755 "$templates"
trap 'rm -rf "$home" "$templates"' EXIT
cd "$checkout"
scripts/pg-cluster.sh template "$templates/schema"
scripts/pg-cluster.sh template "$templates/demo" --from "$templates/schema" db/demo.sql
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
# A copy keeps the template's system identifier; initdb makes a new one.
template_system=$(cd / && runuser -u postgres -- "$pgbin/pg_controldata" -D "$templates/demo/data" |
                  sed -n 's/^Database system identifier: *//p')

fail=0
for made in "from scratch" "from the templates"; do
  if [ "$made" = "from scratch" ]; then given=""; else given=$templates; fi
  echo "cluster made $made:"
  VELMORA_PG_TEMPLATES=$given scripts/with-test-db.sh --demo bash -c '
    set -euo pipefail
    scripts/pg-cluster.sh load "$VELMORA_PG_DIR" db/extra.sql
    scripts/pg-cluster.sh restart "$VELMORA_PG_DIR"
    echo "probe: $(scripts/pg-cluster.sh psql "$VELMORA_PG_DIR" -At -c "SELECT word FROM private_checkout_probe")"
    echo "competitions: $(scripts/pg-cluster.sh psql "$VELMORA_PG_DIR" -At -c "SELECT count(*) > 0 FROM competitions")"
    echo "system: $(scripts/pg-cluster.sh psql "$VELMORA_PG_DIR" -At -c "SELECT system_identifier FROM pg_control_system()")"
  ' >"$home/out.txt" 2>&1 || { cat "$home/out.txt"; echo "FAILED: the scripts did not run from the private checkout"; exit 1; }
  cat "$home/out.txt"
  grep -qx "probe: loaded" "$home/out.txt" || { echo "FAILED: the extra SQL file was not loaded"; fail=1; }
  grep -qx "competitions: t" "$home/out.txt" || { echo "FAILED: the demo meeting was not loaded"; fail=1; }
  copied=no
  grep -qx "system: $template_system" "$home/out.txt" && copied=yes
  if [ -n "$given" ] && [ $copied = no ]; then echo "FAILED: the cluster is no copy of the template"; fail=1; fi
  if [ -z "$given" ] && [ $copied = yes ]; then echo "FAILED: the cluster was copied, not made"; fail=1; fi
done
exit $fail
