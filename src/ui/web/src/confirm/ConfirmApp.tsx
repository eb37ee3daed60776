export function ConfirmApp() {
  return <main className="qlm-confirm" />;
}
