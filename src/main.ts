const root = document.getElementById('root');
if (root) {
  const heading = document.createElement('h1');
  heading.textContent = 'Larkspin';
  root.replaceChildren(heading);
}
